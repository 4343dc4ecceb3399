// The records that --where keeps, on one small table of every field type in a Korean code
// page, with the expected records of each expression worked out by hand; and the messages of
// expressions that are not valid, with the column they point at.

#include "filter/RecordFilter.h"

#include <gtest/gtest.h>
#include <shapefil.h>

#include <string>
#include <vector>

#include "tests/support/DbfFixtures.h"
#include "tests/support/TempDir.h"

namespace {

// "경복궁" in CP949, and in UTF-8 as a command line gives it.
const std::string kPalaceCp949 = "\xB0\xE6\xBA\xB9\xB1\xC3";
const std::string kPalaceUtf8 = "\xEA\xB2\xBD\xEB\xB3\xB5\xEA\xB6\x81";

// Each test starts from a fresh table on disk. SetUp writes it, copies its raw rows into m_rows
// and describes its fields in m_table; Kept then works on those two alone, without opening the
// file again.
class RecordFilterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A row's place in this list is its record number, and the expected lists of the tests
        // hold these numbers. Inserting a row anywhere but at the end shifts them all.
        testsupport::WriteDbf(
            m_dir.File("t.dbf"),
            {{"NAME", 'C', 12, 0},
             {"POP", 'N', 10, 0},
             {"AREA", 'N', 10, 2},
             {"OPENED", 'D', 8, 0},
             {"OPEN", 'L', 1, 0}},
            {
                {"Seoul", "9700000", "605.21", "13941028", "T"},    // 0
                {"Busan", "3400000", "770.04", "19490815", "F"},    // 1
                {"O'Hare", "0", "0.5", "20240101", "T"},            // 2
                {"seongnam", "940000", "141.7", "", ""},            // 3
                {"", "", "", "", ""},                               // 4: every value empty
                {"Daegu_1", "2400000", "883.5", "19490815", "F"},   // 5
                {"Incheon", "2900000", "1063.3", "19810701", "T"},  // 6: deleted below
                {kPalaceCp949, "100", "12.5", "13950925", "T"},     // 7
            });
        DBFHandle dbf = DBFOpen(m_dir.File("t.dbf").c_str(), "rb+");
        ASSERT_NE(dbf, nullptr);
        // By its values row 6 would match POP >= 2900000 and AREA >= 8.835e2. It is missing from
        // both expected lists because of this flag alone.
        DBFMarkRecordDeleted(dbf, 6, 1);
        // The deletion flag and the fields' widths.
        constexpr std::size_t kRowBytes = 1 + 12 + 10 + 10 + 8 + 1;
        // DBFReadTuple returns a pointer into a buffer that shapelib reuses for the next record,
        // so each row is copied at once. The length is passed explicitly, 42 bytes here, because a
        // row has no terminating zero; its first byte is the deletion flag.
        for (int i = 0; i < DBFGetRecordCount(dbf); ++i) {
            m_rows.emplace_back(DBFReadTuple(dbf, i), kRowBytes);
        }
        // Closing writes the deletion flag out before DescribeTable opens the same file by its
        // path.
        DBFClose(dbf);
        // The code page has to match the bytes of kPalaceCp949, or row 7 would not compare equal
        // to the UTF-8 literal.
        testsupport::WriteFileBytes(m_dir.File("t.cpg"), "949");
        m_table = dbf::DescribeTable(m_dir.File("t.dbf"), m_dir.File("t.cpg"), {});
        ASSERT_TRUE(m_table.present);
    }

    // The records kept, or the error's text.
    std::vector<int> Kept(const std::string& expression, std::string& error) const {
        // An expression can fail twice: in its syntax here, or against the table's fields in Bind.
        // Both failures return an empty list, just as an expression that matches no row does, so
        // callers must look at error to tell them apart.
        const filter::WhereParse parse = filter::ParseWhere(expression);
        error = parse.error;
        if (parse.root == nullptr) {
            return {};
        }
        const std::unique_ptr<filter::CRecordFilter> bound =
            filter::CRecordFilter::Bind(*parse.root, m_table, error);
        if (bound == nullptr) {
            return {};
        }
        // The test is built on the bound filter, which therefore stays in scope until the last row
        // is checked.
        filter::CRecordTest test(*bound);
        std::vector<int> kept;
        for (std::size_t i = 0; i < m_rows.size(); ++i) {
            if (test.Keeps(m_rows[i])) {
                kept.push_back(static_cast<int>(i));
            }
        }
        return kept;
    }

    testsupport::TempDir m_dir;
    std::vector<std::string> m_rows;
    dbf::TableDescription m_table;
};

// Some rows are there for the edges. BETWEEN 141.7 AND 770.04 keeps rows 3 and 1, which hold
// exactly its two ends. LIKE '___' keeps row 7, whose three syllables are nine bytes in UTF-8. In
// the last case AND binds tighter than OR: rows 1 and 5 pass the AND, and row 2 comes in through
// pop = 0 alone.
TEST_F(RecordFilterTest, KeepsTheRecordsEachExpressionHoldsFor) {
    const struct {
        std::string expression;
        std::vector<int> kept;
    } cases[] = {
        // Numbers as numbers; the deleted row 6 never matches, nor does an empty value.
        {"POP > 3000000", {0, 1}},
        {"POP >= 2900000", {0, 1}},
        {"pop = 0", {2}},
        {"\"POP\" < 1000", {2, 7}},
        {"100 = POP", {7}},
        {"AREA < 1", {2}},
        {"AREA >= 8.835e2", {5}},
        {"AREA BETWEEN 141.7 AND 770.04", {0, 1, 3}},
        {"POP NOT BETWEEN 1 AND 3000000", {0, 1, 2}},
        {"POP IN (0, 100)", {2, 7}},
        {"POP = -5", {}},
        // Text after decoding the table's code page; = is exact, LIKE ignores ASCII case.
        {"NAME IN ('Busan', 'Seoul', 'Nowhere')", {0, 1}},
        {"NAME NOT IN ('Busan')", {0, 2, 3, 5, 7}},
        {"NAME = 'seoul'", {}},
        {"NAME <> 'Seoul'", {1, 2, 3, 5, 7}},
        {"NAME != 'Seoul'", {1, 2, 3, 5, 7}},
        {"NAME = 'O''Hare'", {2}},
        {"NAME = '" + kPalaceUtf8 + "'", {7}},
        {"NAME > 'S'", {0, 3, 7}},
        {"NAME LIKE 's%'", {0, 3}},
        {"name like '_AEGU%'", {5}},
        {"NAME LIKE '___'", {7}},
        {"NAME NOT LIKE '%a%'", {0, 7}},
        {"NAME IS NULL", {4}},
        // Dates as dates.
        {"OPENED IS NOT NULL", {0, 1, 2, 5, 7}},
        {"OPENED < '1500-01-01'", {0, 7}},
        {"OPENED = '1949-08-15'", {1, 5}},
        {"OPENED BETWEEN '1949-08-15' AND '2024-01-01'", {1, 2, 5}},
        // Logicals as 1 and 0; NOT of an empty value's comparison is no more true than it.
        {"OPEN = 1", {0, 2, 7}},
        {"NOT OPEN = 1", {1, 5}},
        {"NOT NOT POP = 0", {2}},
        {"POP > 1000000 AND (OPEN = 0 OR NAME LIKE 's%')", {0, 1, 5}},
        {"NOT (POP > 1000000) OR NAME IS NULL", {2, 3, 4, 7}},
        {"POP > 1000000 and open = 0 or pop = 0", {1, 2, 5}},
    };
    // The empty error matters as much as the list: POP = -5 is a valid expression that keeps
    // nothing, and without this check a parse failure would look the same.
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(Kept(c.expression, error), c.kept) << c.expression;
        EXPECT_EQ(error, "") << c.expression;
    }
}

// Columns start at 1, and an error at the end of the text points one past it: POP > has five
// characters, so the missing value is at column 6. With the palace name, eight characters, three
// syllables, the quote, a space and AND make 16, hence column 17; counted in bytes it would be 23.
TEST_F(RecordFilterTest, TellsWhereAnExpressionGoesWrong) {
    const struct {
        std::string expression;
        std::string error;
    } cases[] = {
        {"", "at column 1: expected an expression"},
        {"POP >", "at column 6: expected a value after '>'"},
        {"POP > AND", "at column 7: expected a value after '>'"},
        {"POP = 5 AND", "at column 12: expected a condition after 'AND'"},
        {"(POP = 5", "at column 9: expected ')' to close the '(' at column 1, not the end"},
        {"NAME = 'abc", "at column 8: the text is not closed with '"},
        {"POP 5", "at column 5: expected a comparison after 'POP', not 5"},
        {"POP BETWEEN 1 OR 2", "at column 15: expected AND after BETWEEN's first value, not 'OR'"},
        {"POP IN 1", "at column 8: expected '(' after IN, not 1"},
        {"POP IN (1 2)", "at column 11: expected ',' or ')' in the list of IN, not 2"},
        {"NAME IS 5", "at column 9: expected NULL after IS, not 5"},
        {"POP = 5 POP", "at column 9: expected AND, OR or the end, not 'POP'"},
        {"POP = 5;", "at column 8: unexpected ';'"},
        {"POP = 12abc", "at column 7: '12a' is not a number"},
        // Columns count characters, not bytes.
        {"NAME = '" + kPalaceUtf8 + "' AND", "at column 17: expected a condition after 'AND'"},
        // Against the table.
        {"TOWN = 'x'",
         "at column 1: the table has no field TOWN; its fields are NAME, POP, AREA, OPENED, OPEN"},
        {"NAME = 5", "at column 8: a number against a field of text; write it as 'text'"},
        {"OPENED = '2024-13-01'", "at column 10: '2024-13-01' is no date 'YYYY-MM-DD'"},
        {"POP = 'many'", "at column 7: 'many' is no number, and the field holds numbers"},
        {"POP LIKE '1%'", "at column 1: LIKE compares a text field with a 'pattern'"},
        {"5 = 5", "at column 1: the condition names no field"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(Kept(c.expression, error), std::vector<int>{}) << c.expression;
        EXPECT_EQ(error, c.error) << c.expression;
    }
}

}  // namespace
