#include "kml/DigitWords.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

using namespace kml;

namespace {

std::string Padded(std::uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*u", digits, value);
    return text;
}

template <typename Word>
std::string Text(Word word, int digits) {
    char text[sizeof(Word)];
    std::memcpy(text, &word, sizeof(Word));
    return std::string(text, static_cast<std::size_t>(digits));
}

// The fixed-point quotients are exact only through their bound on the reciprocal's error,
// which grows with the value: every value of the short words, and the eight-digit word's
// largest values, where the error is greatest, besides a stride through the rest.
TEST(DigitWords, EveryShortValueAndTheLargestEightDigitValues) {
    int failures = 0;
    for (std::uint32_t value = 0; value < 10000 && failures < 10; ++value) {
        failures += Text(FourDigitWord(value), 4) != Padded(value, 4);
    }
    for (std::uint32_t value = 0; value < 1000000 && failures < 10; ++value) {
        const std::uint64_t word = SixDigitWord(value);
        failures += Text(word, 6) != Padded(value, 6) || (word & ~std::uint64_t{0} << 48) != 0;
    }
    for (std::uint32_t value = 0; value < 100000000 && failures < 10;
         value += value < 99000000 ? 997 : 1) {
        failures += Text(EightDigitWord(value), 8) != Padded(value, 8);
    }
    EXPECT_EQ(failures, 0);
}

TEST(DigitWords, LeadingZerosAreCounted) {
    EXPECT_EQ(LeadingZeroDigits(EightDigitWord(0)), 8);
    EXPECT_EQ(LeadingZeroDigits(EightDigitWord(7)), 7);
    EXPECT_EQ(LeadingZeroDigits(EightDigitWord(12345678)), 0);
    EXPECT_EQ(LeadingZeroDigits(EightDigitWord(1000)), 4);
    EXPECT_EQ(LeadingZeroDigits(FourDigitWord(0)), 4);
    EXPECT_EQ(LeadingZeroDigits(FourDigitWord(90)), 2);
    EXPECT_EQ(LeadingZeroDigits(FourDigitWord(1800)), 0);
}

}  // namespace
