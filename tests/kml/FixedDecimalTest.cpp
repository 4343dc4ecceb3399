#include "kml/FixedDecimal.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

using namespace kml;

namespace {

// The reference: the C library in the C locale, which the test process never leaves here.
std::string Printf(double value) {
    char text[kFixed6MaxChars + 1];
    const int length = std::snprintf(text, sizeof text, "%lf", value);
    return std::string(text, static_cast<std::size_t>(length));
}

std::string Format(double value) {
    char text[kFixed6MaxChars];
    return std::string(text, FormatFixed6(value, text));
}

// Compares every value, reporting the first few differences by their bits.
template <typename Generator>
void ExpectSameAsPrintf(std::int64_t count, Generator next) {
    int failures = 0;
    for (std::int64_t i = 0; i < count && failures < 10; ++i) {
        const double value = next();
        const std::string expected = Printf(value);
        const std::string actual = Format(value);
        if (actual != expected) {
            ++failures;
            ADD_FAILURE() << "bits 0x" << std::hex << std::bit_cast<std::uint64_t>(value)
                          << ": got " << actual << ", printf gives " << expected;
        }
    }
}

double Negative(double value) {
    return std::copysign(value, -1.0);
}

TEST(FixedDecimal, HardCasesMatchPrintf) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double fastLimit = std::ldexp(1.0, 40);
    const double cases[] = {
        0.0, -0.0, 1.0, -1.0, 126.978, 37.5665, -4.125,
        // Round at the sixth decimal: inexact near-halves and exact binary ties (to even).
        0.0000005, 2.5e-7, 0.0000015, 0.9999995, 999999.9999995, -0.0000004, 1.0 / 128, 3.0 / 128,
        5.0 / 128, 0.5, 2.5, 1e-6, 1e-7, 9.9999999e-7,
        // Around the end of the fast path and beyond.
        std::nextafter(fastLimit, 0.0), fastLimit, std::nextafter(fastLimit, inf), 1e12,
        4503599627370495.5, 9007199254740993.0, 1e15, 1e16, 1e17, 1e22, 1e23, 1e100, 1e300, 1e308,
        DBL_MAX, Negative(DBL_MAX),
        // Subnormals and the smallest normal.
        DBL_MIN, std::numeric_limits<double>::denorm_min(), DBL_MIN / 3, Negative(DBL_MIN),
        // Non-finite values with either sign, and a NaN with a payload.
        inf, -inf, nan, Negative(nan), std::bit_cast<double>(std::uint64_t{0xFFF0000000000001}),
        std::bit_cast<double>(std::uint64_t{0x7FF8DEADBEEF0000})};
    for (const double value : cases) {
        EXPECT_EQ(Format(value), Printf(value)) << "value " << value;
    }
    EXPECT_EQ(Format(Negative(DBL_MAX)).size(), kFixed6MaxChars);
}

TEST(FixedDecimal, EveryIntegerLengthAndRoundingIntoTheNextMatchPrintf) {
    for (int digits = 0; digits <= 15; ++digits) {
        const double power = std::pow(10.0, digits);
        for (const double value : {power, std::nextafter(power, 0.0), power - 0.0000005,
                                   power - 0.0000004, power + 0.0000005, power * 1.234567891}) {
            EXPECT_EQ(Format(value), Printf(value)) << "value " << value;
            EXPECT_EQ(Format(-value), Printf(-value)) << "value " << -value;
        }
    }
}

TEST(FixedDecimal, RandomBitPatternsMatchPrintf) {
    std::mt19937_64 random(20240611);
    ExpectSameAsPrintf(1'000'000, [&] { return std::bit_cast<double>(random()); });
}

TEST(FixedDecimal, RandomCoordinatesAndRoundingBoundariesMatchPrintf) {
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> exponent(-30.0, 45.0);
    ExpectSameAsPrintf(1'000'000, [&] {
        const double magnitude = std::pow(2.0, exponent(random));
        return (random() & 1) != 0 ? magnitude : -magnitude;
    });
    // Just below, at and above the halfway point between two millionths.
    std::uniform_int_distribution<std::int64_t> millionths(0, std::int64_t{1} << 50);
    int step = 0;
    double halfway = 0.0;
    ExpectSameAsPrintf(1'500'000, [&] {
        if (step % 3 == 0) {
            halfway = (static_cast<double>(millionths(random)) + 0.5) / 1e6;
        }
        const int offset = step++ % 3;
        return offset == 0 ? halfway : std::nextafter(halfway, offset == 1 ? 0.0 : DBL_MAX);
    });
}

// Six-decimal fractions after integer parts of each length the writer takes apart (every one
// after 37, a third of them after the others), with either sign.
TEST(FixedDecimal, EveryMillionthAfterIntegersOfEachLengthMatchesPrintf) {
    for (const double integer :
         {37.0, 0.0, 179.0, 9999.0, 10000.0, 99999999.0, 100000000.0, 1099511627775.0}) {
        const int step = integer == 37.0 ? 1 : 3;
        std::int64_t millionths = 0;
        ExpectSameAsPrintf(1'000'000 / step, [&] {
            const double value = integer + static_cast<double>(millionths) / 1e6;
            millionths += step;
            return (millionths & 1) != 0 ? value : -value;
        });
    }
}

}  // namespace
