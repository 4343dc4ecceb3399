#include "fullkml/CoordinateText.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace fullkml;

namespace {

std::string Format(double value, int maxDecimals = CoordinateFormat::kShortest) {
    char text[kCoordinateMaxChars];
    return std::string(text, FormatCoordinate(value, CoordinateFormat{maxDecimals}, text));
}

// The reference: the standard library's shortest fixed form.
std::string Shortest(double value) {
    char text[kCoordinateMaxChars];
    return std::string(
        text, std::to_chars(text, text + sizeof text, value, std::chars_format::fixed).ptr);
}

// The reference for at most maxDecimals: the shortest form when it has no more decimals, else
// the standard library's rounding to them without its trailing zeros.
std::string AtMost(double value, int maxDecimals) {
    const std::string shortest = Shortest(value);
    const std::size_t point = shortest.find('.');
    if (point == std::string::npos || shortest.size() - point - 1 <= std::size_t(maxDecimals)) {
        return shortest;
    }
    char text[kCoordinateMaxChars];
    std::string rounded(
        text,
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, maxDecimals).ptr);
    if (maxDecimals > 0) {
        rounded.erase(rounded.find_last_not_of('0') + 1);
        if (rounded.back() == '.') {
            rounded.pop_back();
        }
    }
    return rounded;
}

TEST(CoordinateText, ShortestFixedTextAndPrecision) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double value;
        int maxDecimals;
        const char* text;
    } cases[] = {
        {126.978, CoordinateFormat::kShortest, "126.978"},
        {126.97800000000001, CoordinateFormat::kShortest, "126.97800000000001"},
        {0.1 + 0.2, CoordinateFormat::kShortest, "0.30000000000000004"},
        {127, CoordinateFormat::kShortest, "127"},
        {-0.0, CoordinateFormat::kShortest, "-0"},
        {1e-7, CoordinateFormat::kShortest, "0.0000001"},
        {-2.5e-10, CoordinateFormat::kShortest, "-0.00000000025"},
        {1e22, CoordinateFormat::kShortest, "10000000000000000000000"},
        {123456789012.5, CoordinateFormat::kShortest, "123456789012.5"},
        {inf, CoordinateFormat::kShortest, "inf"},
        {-inf, CoordinateFormat::kShortest, "-inf"},
        // At most so many decimals: rounded as printf rounds the binary value, zeros dropped.
        {126.978, 6, "126.978"},
        {126.9785, 2, "126.98"},
        {0.125, 2, "0.12"},  // a binary tie, to even
        {2.5, 0, "2"},
        {-0.0001, 2, "-0"},
        {0.1, 17, "0.1"},  // never more digits than the shortest text
        {37.56650000001, 6, "37.5665"},
        {-180.0000004, 6, "-180"},
        {126.9999996, 6, "127"},  // the carry reaches the integer part
        {-0.0000005, 6, "-0"},    // just below half a millionth in binary
        {5e-324, 3, "0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Format(c.value, c.maxDecimals), c.text) << c.value << " " << c.maxDecimals;
    }
}

// Every kind of double: the text is the standard library's shortest fixed form, holds no
// exponent and reads back as the very same double; rounded texts are the library's rounding.
TEST(CoordinateText, EveryDoubleReadsBackExactly) {
    std::mt19937_64 random(20261224);
    std::uniform_real_distribution<double> longitude(-180, 180);
    std::uniform_int_distribution<int> decimals(0, kMaxCoordinateDecimals);
    const auto next = [&](int i) {
        switch (i % 4) {
            case 0:  // any bit pattern
                return std::bit_cast<double>(random());
            case 1:
                return longitude(random);
            case 2:  // a short decimal, as most stored coordinates are
                return std::round(longitude(random) * 1e6) / 1e6;
            default:  // projected metres
                return std::ldexp(static_cast<double>(random() >> 11), -30);
        }
    };
    int failures = 0;
    for (int i = 0; i < 400000 && failures < 10; ++i) {
        const double value = next(i);
        const std::string text = Format(value);
        double back = 0;
        std::from_chars(text.data(), text.data() + text.size(), back);
        const bool same = std::isnan(value) ? text.find("nan") != std::string::npos
                                            : std::bit_cast<std::uint64_t>(back) ==
                                                  std::bit_cast<std::uint64_t>(value);
        const int maxDecimals = decimals(random);
        const std::string rounded = Format(value, maxDecimals);
        if (text != Shortest(value) || !same || text.find_first_of("eE") != std::string::npos ||
            (!std::isnan(value) && rounded != AtMost(value, maxDecimals))) {
            ++failures;
            ADD_FAILURE() << "bits 0x" << std::hex << std::bit_cast<std::uint64_t>(value) << ": "
                          << text << " (at most " << std::dec << maxDecimals
                          << " decimals: " << rounded << ")";
        }
    }
}

TEST(CoordinateText, ExtremesFitTheLongestText) {
    for (const double value : {-DBL_MAX, -std::numeric_limits<double>::denorm_min(), -DBL_MIN,
                               -2.2250738585072009e-308}) {
        EXPECT_LE(Format(value).size(), kCoordinateMaxChars) << value;
        EXPECT_EQ(Format(value), Shortest(value));
    }
}

// Against the standard library on the values where a shortest-digits algorithm goes wrong if
// it does: every power of two (a lopsided interval) and of ten with its neighbours, subnormals,
// the ends of each path (2^53), values one ulp around the ties of the seventh decimal, and
// degrees and projected metres of every length; each also at most 0, 6, 7 and 17 decimals.
TEST(CoordinateText, HardValuesMatchTheStandardLibrary) {
    std::mt19937_64 random(20270102);
    std::vector<double> values;
    const auto withNeighbours = [&](double value) {
        for (const double v : {value, std::nextafter(value, 0.0), std::nextafter(value, DBL_MAX)}) {
            values.push_back(v);
            values.push_back(-v);
        }
    };
    for (int exponent = -1074; exponent <= 1023; ++exponent) {
        withNeighbours(std::ldexp(1.0, exponent));
    }
    for (int exponent = -323; exponent <= 308; ++exponent) {
        withNeighbours(std::strtod(("1e" + std::to_string(exponent)).c_str(), nullptr));
    }
    withNeighbours(9007199254740992.0);
    withNeighbours(4503599627370496.0);
    std::uniform_int_distribution<std::uint64_t> subnormal(1, (std::uint64_t{1} << 52) - 1);
    std::uniform_int_distribution<std::int64_t> tenMillionths(-1800000000, 1800000000);
    std::uniform_real_distribution<double> metres(-2e7, 2e7);
    std::uniform_int_distribution<int> scale(0, 60);
    for (int i = 0; i < 40000; ++i) {
        values.push_back(std::bit_cast<double>(subnormal(random)));
        // A seventh decimal of 5: a tie of six decimals in decimal, not in binary.
        withNeighbours((static_cast<double>(tenMillionths(random)) * 10 + 5) / 1e8 * 10);
        values.push_back(std::round(metres(random) * 100) / 100);
        values.push_back(metres(random));
        values.push_back(std::ldexp(static_cast<double>(random() >> 11), scale(random) - 50));
    }
    int failures = 0;
    for (const double value : values) {
        for (const int maxDecimals : {CoordinateFormat::kShortest, 0, 6, 7, 17}) {
            const std::string expected = maxDecimals == CoordinateFormat::kShortest
                                             ? Shortest(value)
                                             : AtMost(value, maxDecimals);
            const std::string actual = Format(value, maxDecimals);
            if (actual != expected && ++failures <= 10) {
                ADD_FAILURE() << "bits 0x" << std::hex << std::bit_cast<std::uint64_t>(value)
                              << std::dec << " at most " << maxDecimals << ": " << actual
                              << ", the standard library gives " << expected;
            }
        }
    }
    EXPECT_EQ(failures, 0);
}

}  // namespace
