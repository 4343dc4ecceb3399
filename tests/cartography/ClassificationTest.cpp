// The classes of a field's values: which fields are categorised, the legend's names and
// order, colours from the palette, NULL and "other".

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cartography/Classification.h"
#include "tests/support/DbfFixtures.h"
#include "tests/support/TempDir.h"

using namespace cartography;

namespace {

struct Column {
    dbf::DbfFieldInfo field;
    FieldColumn values;
};

// The one field of a table written with shapelib, read back as the styling reads it.
Column ReadColumn(const testsupport::DbfField& field, const std::vector<std::string>& values) {
    testsupport::TempDir dir;
    std::vector<testsupport::DbfRow> rows;
    for (const std::string& value : values) {
        rows.push_back({value});
    }
    const std::string path = dir.File("t.dbf");
    testsupport::WriteDbf(path, {field}, rows);
    DBFHandle hDBF = DBFOpen(path.c_str(), "rb");
    Column column{dbf::ReadDbfFields(hDBF).front(), {}};
    DBFClose(hDBF);
    std::vector<FieldColumn> columns;
    EXPECT_TRUE(
        ReadFieldColumns(path, {column.field}, static_cast<std::int32_t>(values.size()), columns));
    column.values = std::move(columns.front());
    return column;
}

std::vector<std::string> Names(const Classification& classes) {
    std::vector<std::string> names;
    for (const ValueClass& c : classes.classes) {
        names.push_back(c.name);
    }
    return names;
}

TEST(Classification, CategoriesInValueOrderWithNullLast) {
    const Column roads =
        ReadColumn({"CLASS", 'C', 12, 0}, {"primary", "", "motorway", "primary", "track"});
    const Classification classes =
        ClassifyColumn(roads.values, roads.field, "CLASS", "UTF-8", {}, 6);
    EXPECT_TRUE(classes.categorised);
    EXPECT_EQ(Names(classes),
              (std::vector<std::string>{"motorway", "primary", "track", "(no value)"}));
    EXPECT_EQ(classes.classOfRow, (std::vector<std::uint32_t>{1, 3, 0, 1, 2}));
    // The sixth record has no row: it is empty.
    EXPECT_EQ(classes.ClassOfRecord(5), 3u);
    // Okabe-Ito's first colours, in order.
    EXPECT_EQ(classes.classes[0].color, (kml::Rgb{0xE6, 0x9F, 0x00}));
    EXPECT_EQ(classes.classes[1].color, (kml::Rgb{0x56, 0xB4, 0xE9}));
}

TEST(Classification, TheRarestValuesBeyondThePaletteShareOther) {
    std::vector<std::string> values;
    for (int kind = 0; kind < 10; ++kind) {
        for (int copy = 0; copy <= kind; ++copy) {
            values.push_back("kind" + std::to_string(kind));  // kind0 once, kind9 ten times
        }
    }
    const Column column = ReadColumn({"KIND", 'C', 8, 0}, values);
    const Classification classes =
        ClassifyColumn(column.values, column.field, "KIND", "UTF-8", {}, 55);
    // Eight colours of Okabe-Ito: kind0 and kind1 are the rarest.
    ASSERT_EQ(classes.classes.size(), 9u);
    EXPECT_EQ(classes.classes.front().name, "kind2");
    EXPECT_EQ(classes.classes.back().name, "other");
    EXPECT_EQ(classes.ClassOfRecord(0), 8u);
    ASSERT_EQ(classes.notes.size(), 1u);
    EXPECT_NE(classes.notes[0].find("the 2 rarest share the class \"other\""), std::string::npos);
}

TEST(Classification, IntegersWithFewValuesAreCategoriesOthersRanges) {
    const Column lanes = ReadColumn({"LANES", 'N', 4, 0}, {"2", "10", "1", "2"});
    EXPECT_EQ(Names(ClassifyColumn(lanes.values, lanes.field, "LANES", "UTF-8", {}, 4)),
              (std::vector<std::string>{"1", "2", "10"}));
    // --classes or --breaks asks for ranges, however few the values.
    ClassOptions ranges;
    ranges.classes = 2;
    ranges.breaks = BreakMethod::Equal;
    ranges.graduate = true;
    const Classification graduated =
        ClassifyColumn(lanes.values, lanes.field, "LANES", "UTF-8", ranges, 4);
    EXPECT_FALSE(graduated.categorised);
    EXPECT_EQ(Names(graduated),
              (std::vector<std::string>{"1.0 \xE2\x80\x93 5.5", "5.5 \xE2\x80\x93 10.0"}));

    std::vector<std::string> populations;
    for (int i = 1; i <= 13; ++i) {
        populations.push_back(std::to_string(i * 1000));
    }
    const Column pop = ReadColumn({"POP", 'N', 9, 0}, populations);
    ClassOptions options;
    options.classes = 3;
    options.breaks = BreakMethod::Equal;
    const Classification classes =
        ClassifyColumn(pop.values, pop.field, "POP", "UTF-8", options, 13);
    EXPECT_FALSE(classes.categorised);
    EXPECT_EQ(Names(classes),
              (std::vector<std::string>{"1,000 \xE2\x80\x93 5,000", "5,000 \xE2\x80\x93 9,000",
                                        "9,000 \xE2\x80\x93 13,000"}));
    // Whole counts in a field declared with 15 decimals are named as whole numbers.
    const Column births =
        ReadColumn({"BIR74", 'N', 24, 15}, {"248.000000000000000", "797.000000000000000",
                                            "0.500000000000000", "1500.250000000000000"});
    ClassOptions two;
    two.classes = 2;
    two.breaks = BreakMethod::Quantile;
    EXPECT_EQ(
        Names(ClassifyColumn(births.values, births.field, "BIR74", "UTF-8", two, 4)),
        (std::vector<std::string>{"0.50 \xE2\x80\x93 248.00", "248.00 \xE2\x80\x93 1,500.25"}));
    // YlOrRd's three-class scheme.
    EXPECT_EQ(classes.classes[2].color, (kml::Rgb{0xf0, 0x3b, 0x20}));
}

// Names of ranges tell their bounds apart, in plain digits where they are readable and in
// scientific notation where plain digits would be absurd.
TEST(Classification, RangeNamesOfAnyFiniteNumber) {
    const std::string dash = " \xE2\x80\x93 ";
    const struct {
        const char* what;
        testsupport::DbfField field;
        std::vector<std::string> values;
        int classes;
        BreakMethod breaks;
        std::vector<std::string> names;
    } cases[] = {
        {"whole numbers stored with 15 decimals, equal intervals",
         {"N", 'N', 24, 15},
         {"0.000000000000000", "44.000000000000000"},
         3,
         BreakMethod::Equal,
         {"0.00" + dash + "14.67", "14.67" + dash + "29.33", "29.33" + dash + "44.00"}},
        {"a huge value",
         {"N", 'N', 24, 0},
         {"1", "1e70"},
         2,
         BreakMethod::Quantile,
         {"1" + dash + "1", "1" + dash + "1e+70"}},
        {"the ends of the doubles, equal intervals",
         {"N", 'N', 24, 0},
         {"-1.7e308", "1.7e308"},
         3,
         BreakMethod::Equal,
         {"-1.70e+308" + dash + "-5.67e+307", "-5.67e+307" + dash + "5.67e+307",
          "5.67e+307" + dash + "1.70e+308"}},
        {"tiny values",
         {"N", 'N', 24, 12},
         {"0.000000001000", "0.000000003000"},
         2,
         BreakMethod::Quantile,
         {"1e-09" + dash + "1e-09", "1e-09" + dash + "3e-09"}},
    };
    for (const auto& c : cases) {
        // Written as text: shapelib's number writer cannot hold 1e70 in 24 characters.
        const Column column = ReadColumn({c.field.name, 'C', c.field.width, 0}, c.values);
        dbf::DbfFieldInfo field = column.field;
        field.nativeType = c.field.type;
        field.decimals = c.field.decimals;
        ClassOptions options;
        options.classes = c.classes;
        options.breaks = c.breaks;
        options.graduate = true;
        const std::vector<double> numbers = column.values.numberOfRow;
        FieldColumn numeric = column.values;
        for (std::size_t i = 0; i < numbers.size(); ++i) {
            numeric.numberOfRow[i] = std::stod(c.values[i]);
        }
        const Classification classes = ClassifyColumn(numeric, field, "N", "UTF-8", options,
                                                      static_cast<std::int32_t>(c.values.size()));
        EXPECT_EQ(Names(classes), c.names) << c.what;
    }
}

// "other" and "(no value)" look like no class of any palette; areas take no black.
TEST(Classification, GreysOfNoPaletteAndNoBlackAreas) {
    std::vector<std::string> values;
    for (int kind = 0; kind < 14; ++kind) {
        for (int copy = 0; copy <= kind; ++copy) {
            values.push_back("kind" + std::to_string(kind));
        }
    }
    values.push_back("");
    const Column column = ReadColumn({"KIND", 'C', 8, 0}, values);
    for (const PaletteInfo& palette : Palettes()) {
        const std::vector<kml::Rgb> colors = PaletteColors(palette, palette.largest);
        ClassOptions options;
        options.palette = &palette;
        const Classification classes =
            ClassifyColumn(column.values, column.field, "KIND", "UTF-8", options,
                           static_cast<std::int32_t>(values.size()));
        ASSERT_EQ(classes.classes[classes.classes.size() - 2].name, "other");
        for (const std::size_t grey : {classes.classes.size() - 2, classes.classes.size() - 1}) {
            EXPECT_EQ(std::count(colors.begin(), colors.end(), classes.classes[grey].color), 0)
                << palette.name << ": " << classes.classes[grey].name;
        }
    }
    ClassOptions areas;
    areas.areas = true;
    const Classification filled = ClassifyColumn(column.values, column.field, "KIND", "UTF-8",
                                                 areas, static_cast<std::int32_t>(values.size()));
    // Okabe-Ito's seven colours, then "other" and "(no value)".
    ASSERT_EQ(filled.classes.size(), 9u);
    for (const ValueClass& c : filled.classes) {
        EXPECT_NE(c.color, (kml::Rgb{0, 0, 0})) << c.name;
    }
    EXPECT_NE(filled.notes.front().find("more than the 7 colours of okabe-ito"), std::string::npos);
}

TEST(Classification, RangeNumbers) {
    EXPECT_EQ(RangeNumber(1234567.891, 2), "1,234,567.89");
    EXPECT_EQ(RangeNumber(-1500, 0), "-1,500");
    EXPECT_EQ(RangeNumber(999, 0), "999");
    EXPECT_EQ(RangeNumber(-0.001, 1), "0.0");
}

}  // namespace
