/*
 * Tests how fields are located in a raw dBASE row and how their bytes become text. The first test
 * writes a real table, reads its field list through shapelib and compares the cut-out texts with
 * shapelib's own. The others work on hand-made rows and number texts, to reach padding, embedded
 * zeros, null markers and fields outside the row without a file.
 */
#include "dbf/DbfRow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/DbfFixtures.h"
#include "tests/support/TempDir.h"

namespace {

// Offsets start at 1 because byte 0 of a row is the deletion flag. Each next offset adds the width
// before it: NAME at 1 is 10 wide, so COUNT is at 11, and its 9 bytes put BIG at 20.
TEST(DbfRowTest, FieldsFromShapelibWithTheirOffsetsInARow) {
    testsupport::TempDir dir;
    const std::string path = dir.File("t.dbf");
    testsupport::WriteDbf(path,
                          {{"NAME", 'C', 10, 0},
                           {"COUNT", 'N', 9, 0},
                           {"BIG", 'N', 12, 0},
                           {"RATIO", 'N', 8, 2},
                           {"OK", 'L', 1, 0},
                           {"DAY", 'D', 8, 0},
                           {"MEMO", 'M', 10, 0}},
                          {{" padded ", "42", "1234567890", "1.25", "T", "20240131", "m"}});
    DBFHandle hDBF = DBFOpen(path.c_str(), "rb");
    ASSERT_NE(hDBF, nullptr);
    const std::vector<dbf::DbfFieldInfo> fields = dbf::ReadDbfFields(hDBF);
    struct Expected {
        const char* name;
        DBFFieldType type;
        char letter;
        int offset;
        const char* text;
    };
    // COUNT and BIG both have no decimals, yet shapelib types the 9-wide one as an integer and the
    // 12-wide one as a double. The native letter keeps N for both, and also tells MEMO from NAME,
    // which share FTString.
    const std::vector<Expected> expected = {
        {"NAME", FTString, 'C', 1, "padded"},     {"COUNT", FTInteger, 'N', 11, "42"},
        {"BIG", FTDouble, 'N', 20, "1234567890"}, {"RATIO", FTDouble, 'N', 32, "1.25"},
        {"OK", FTLogical, 'L', 40, "T"},          {"DAY", FTDate, 'D', 41, "20240131"},
        {"MEMO", FTString, 'M', 49, "m"},
    };
    ASSERT_EQ(fields.size(), expected.size());
    // The view points into the handle's own record buffer, so it must not be used after DBFClose
    // or once another record is loaded.
    const std::string_view row(DBFReadTuple(hDBF, 0), hDBF->nRecordLength);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(fields[i].name, expected[i].name);
        EXPECT_EQ(fields[i].type, expected[i].type) << expected[i].name;
        EXPECT_EQ(fields[i].nativeType, expected[i].letter) << expected[i].name;
        EXPECT_EQ(fields[i].offset, expected[i].offset) << expected[i].name;
        // The same text DBFReadStringAttribute gives.
        EXPECT_EQ(dbf::DbfFieldText(row, fields[i]), expected[i].text) << expected[i].name;
        EXPECT_EQ(dbf::DbfFieldText(row, fields[i]),
                  DBFReadStringAttribute(hDBF, 0, static_cast<int>(i)))
            << expected[i].name;
    }
    DBFClose(hDBF);
}

TEST(DbfRowTest, TextsTrimmedCutAtZeroAndNullsByType) {
    const auto field = [](char letter, int offset, int width) {
        return dbf::DbfFieldInfo{"F", FTString, letter, offset, width, 0};
    };
    // The explicit length 11 keeps the bytes after the embedded zero, where a plain C string would
    // end. The row is 25 bytes: text at 0, stars at 11, zeros at 16 and the question mark at 24.
    const std::string row = std::string(" ab  c  \0zz", 11) + "*****" + "00000000" + "?";
    struct Case {
        dbf::DbfFieldInfo field;
        const char* text;
        bool null;
    };
    // The first field stops at the zero byte and loses its outer spaces but keeps the inner ones.
    // The same "?" is null for L and plain text for C, so the letter decides. A field at 20 of
    // width 10 would end at 30, past the 25 bytes, and gives no text, not the part that is there.
    for (const Case& c : {
             Case{field('C', 0, 11), "ab  c", false},
             Case{field('C', 0, 1), "", true},
             Case{field('N', 11, 5), "*****", true},
             Case{field('D', 16, 8), "00000000", true},
             Case{field('L', 24, 1), "?", true},
             Case{field('C', 24, 1), "?", false},
             Case{field('C', 20, 10), "", true},  // past the end of a short row
             Case{field('C', -1, 3), "", true},
         }) {
        const std::string_view text = dbf::DbfFieldText(row, c.field);
        EXPECT_EQ(text, c.text) << c.field.offset;
        EXPECT_EQ(dbf::IsDbfNull(c.field, text), c.null) << c.field.offset;
    }
}

// The trimming works on the digits as text, since going through a double would round long numbers.
// Zeros go only at the front and after a decimal point, so 1200 stays whole, and -0.000 loses its
// sign along with its decimals.
TEST(DbfRow, NumberTextsLoseTheirPaddingZerosAndKeepEveryStoredDigit) {
    const struct {
        const char* stored;
        const char* shown;
    } cases[] = {
        {"28400000.000000000000000", "28400000"},
        {"0.500", "0.5"},
        {"3.500", "3.5"},
        {"0.125", "0.125"},
        {"1200", "1200"},
        {"007", "7"},
        {"-007.50", "-7.5"},
        {"-0.000", "0"},
        {"+5.0", "5"},
        {"-.250", "-.25"},
        {"5.", "5"},
        {"123456789012345678", "123456789012345678"},  // no double holds it
        {"0.10000000000000000555", "0.10000000000000000555"},
        {"1.5e10", "1.5e10"},  // no plain decimal: as stored
        {"-", "-"},
        {"1.2.3", "1.2.3"},
    };
    for (const auto& c : cases) {
        std::string scratch;
        EXPECT_EQ(dbf::TrimmedNumberText(c.stored, scratch), c.shown) << c.stored;
    }
}

}  // namespace
