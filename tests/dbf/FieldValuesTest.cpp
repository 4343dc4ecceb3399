/*
 * Tests how field text becomes typed values: logicals from one letter, numbers from the whole
 * text, and number fields from their letter and decimals. Text that gives no value yields an empty
 * optional, distinct from false or 0.
 */
#include "dbf/FieldValues.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

TEST(FieldValues, LogicalsByTheirFirstLetter) {
    const struct {
        const char* text;
        std::optional<bool> value;
    } cases[] = {
        {"T", true},  {"t", true},  {"Y", true},  {"y", true}, {"F", false},
        {"f", false}, {"N", false}, {"n", false}, {"?", {}},   {"", {}},
        {"1", {}},    {" T", {}},   {"Tx", true},  // only the first letter counts, as dBASE reads a
                                                   // wider field
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dbf::LogicalValue(c.text), c.value) << '"' << c.text << '"';
    }
}

// Parsing must use up the text, so a trailing space or letter gives no value. 1e999 overflows a
// double and is refused like inf.
TEST(FieldValues, NumbersAreTheWholeTextAsAFiniteDouble) {
    const struct {
        const char* text;
        std::optional<double> value;
    } cases[] =
        {
            {"42", 42},    {"+5.5", 5.5}, {"-0.25", -0.25}, {"1e3", 1000}, {".5", 0.5},
            {"", {}},      {"+", {}},     {"++1", {}},      {"1 ", {}},    {" 1", {}},
            {"12abc", {}}, {"*****", {}}, {"inf", {}},      {"nan", {}},   {"1e999", {}},
            {"0x10", {}},  // the number stops at the x, before the text ends
        };
    for (const auto& c : cases) {
        EXPECT_EQ(dbf::FieldNumber(c.text), c.value) << '"' << c.text << '"';
    }
}

TEST(FieldValues, NumberFieldsAreNAndFWholeWithoutDecimals) {
    // The type stays FTDouble throughout, so the answers can come only from the letter and the
    // decimals.
    const auto field = [](char letter, int decimals) {
        return dbf::DbfFieldInfo{"F", FTDouble, letter, 1, 10, decimals};
    };
    EXPECT_TRUE(dbf::IsWholeNumberField(field('N', 0)));
    EXPECT_TRUE(dbf::IsWholeNumberField(field('F', 0)));
    EXPECT_FALSE(dbf::IsWholeNumberField(field('N', 2)));
    EXPECT_TRUE(dbf::IsNumberField(field('N', 2)));
    for (const char letter : {'C', 'D', 'L', 'M'}) {
        EXPECT_FALSE(dbf::IsNumberField(field(letter, 0))) << letter;
    }
}

}  // namespace
