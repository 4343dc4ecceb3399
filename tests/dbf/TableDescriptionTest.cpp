#include "dbf/TableDescription.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/DbfFixtures.h"
#include "tests/support/TempDir.h"

namespace {

using testsupport::DbfField;

// The table read is the one named, not a companion of the other case that shapelib would try
// first, and its .cpg is read the same way.
TEST(TableDescriptionTest, ReadsTheNamedTableAndItsOwnCpg) {
    testsupport::TempDir dir;
    // shapelib always writes a lower-case extension.
    testsupport::WriteDbf(dir.File("P.dbf"), {{"NAME", 'C', 8, 0}}, {{"upper"}});
    std::filesystem::rename(dir.File("P.dbf"), dir.File("P.DBF"));
    testsupport::WriteDbf(dir.File("P.dbf"), {{"OTHER", 'C', 3, 0}}, {{"low"}});
    testsupport::WriteFileBytes(dir.File("P.CPG"), "949\r\n");
    testsupport::WriteFileBytes(dir.File("P.cpg"), "UTF-8\r\n");

    const dbf::TableDescription table =
        dbf::DescribeTable(dir.File("P.DBF"), dir.File("P.CPG"), {});
    ASSERT_TRUE(table.present);
    EXPECT_EQ(table.names, std::vector<std::string>{"NAME"});
    EXPECT_EQ(table.codePage.codePage, "CP949");
}

// A FIFO where the .cpg should be is no code page and no wait: nothing writes to it.
TEST(TableDescriptionTest, FifoInPlaceOfTheCpgIsNotWaitedFor) {
    testsupport::TempDir dir;
    testsupport::WriteDbf(dir.File("p.dbf"), {{"NAME", 'C', 8, 0}}, {{"plain"}});
    ASSERT_EQ(mkfifo(dir.File("p.cpg").c_str(), 0600), 0);

    alarm(20);  // a hang ends the test program instead of the test run's time limit
    const dbf::TableDescription table =
        dbf::DescribeTable(dir.File("p.dbf"), dir.File("p.cpg"), {});
    alarm(0);
    ASSERT_TRUE(table.present);
    EXPECT_EQ(table.names, std::vector<std::string>{"NAME"});
}

// The guess reads the table in blocks; text that only the last rows hold still decides it.
TEST(TableDescriptionTest, GuessSeesRowsPastManyReadBlocks) {
    testsupport::TempDir dir;
    std::vector<testsupport::DbfRow> rows(80000, {"plain"});
    rows.back() = {"\xC7\xD1"};  // Hangul syllable HAN in CP949, invalid as UTF-8
    testsupport::WriteDbf(dir.File("p.dbf"), {{"NAME", 'C', 8, 0}}, rows);

    const dbf::TableDescription table = dbf::DescribeTable(dir.File("p.dbf"), {}, {});
    ASSERT_TRUE(table.present);
    EXPECT_EQ(table.codePage.codePage, "CP949");
}

}  // namespace
