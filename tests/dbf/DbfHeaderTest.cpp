#include "dbf/DbfHeader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "dbf/TableRows.h"
#include "tests/support/DbfFixtures.h"
#include "tests/support/TempDir.h"

namespace {

TEST(DbfHeader, ReadsWhereTheRowsAreAndHowManyTheHeaderClaims) {
    testsupport::TempDir dir;
    const std::string path = dir.File("roads.dbf");
    testsupport::WriteDbf(path, {{"NAME", 'C', 10, 0}, {"LANES", 'N', 4, 0}},
                          {{"Mapo", "4"}, {"Seogang", "6"}, {"Yanghwa", "8"}});
    const std::optional<dbf::DbfHeader> header = dbf::ReadDbfHeader(path);
    ASSERT_TRUE(header.has_value());
    EXPECT_EQ(header->claimedRecords, 3u);
    EXPECT_EQ(header->headerBytes, 32u + 2 * 32u + 1u);  // two field descriptors, terminator
    EXPECT_EQ(header->rowBytes, 1u + 10u + 4u);          // deletion flag first

    // The claim is the header's, whatever the file holds.
    testsupport::SetDbfRecordCount(path, 1000);
    EXPECT_EQ(dbf::ReadDbfHeader(path)->claimedRecords, 1000u);
}

TEST(DbfHeader, NoneForAMissingFileOrAHeaderShapelibRefuses) {
    testsupport::TempDir dir;
    EXPECT_FALSE(dbf::ReadDbfHeader(dir.File("missing.dbf")).has_value());
    const std::string shortHeader = dir.File("short.dbf");
    testsupport::WriteFileBytes(shortHeader, std::string(20, '\x03'));
    EXPECT_FALSE(dbf::ReadDbfHeader(shortHeader).has_value());
    EXPECT_FALSE(dbf::ReadDbfHeader(dir.Path().string()).has_value());  // a folder
}

TEST(DbfHeader, RowsHeldAreTheWholeRowsThereUpToTheClaim) {
    const dbf::DbfHeader header{10, 100, 20};
    const struct {
        std::uint64_t fileBytes;
        std::uint32_t held;
    } cases[] = {
        {0, 0},      {100, 0}, {119, 0},  // no whole row
        {120, 1},    {159, 2},            // a row cut short is none
        {300, 10},                        // all the claim
        {10000, 10},                      // bytes past the claimed rows are no rows
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dbf::RowsHeld(header, c.fileBytes), c.held) << c.fileBytes;
    }
    EXPECT_EQ(dbf::RowsHeld(dbf::DbfHeader{10, 100, 0}, 300), 0u);
}

// A table whose header claims more rows than its shortened file holds: the pass visits what
// is there, and stops where the visitor asks.
TEST(DbfHeader, OnePassVisitsTheRowsHeldUntilToldToStop) {
    testsupport::TempDir dir;
    const std::string path = dir.File("roads.dbf");
    testsupport::WriteDbf(path, {{"NAME", 'C', 10, 0}},
                          {{"Mapo"}, {"Seogang"}, {"Yanghwa"}, {"Hannam"}});
    // Two rows whole, and five bytes of the third.
    std::filesystem::resize_file(path, dbf::ReadDbfHeader(path)->headerBytes + 2 * (1 + 10) + 5);
    testsupport::SetDbfRecordCount(path, 1000);
    std::vector<std::string> seen;
    const auto visit = [&](std::uint32_t index, std::string_view row) {
        seen.push_back(std::to_string(index) + std::string(row.substr(1, 7)));
        return true;
    };
    ASSERT_TRUE(dbf::ForEachTableRow(path, visit));
    EXPECT_EQ(seen, (std::vector<std::string>{"0Mapo   ", "1Seogang"}));

    seen.clear();
    ASSERT_TRUE(dbf::ForEachTableRow(path, [&](std::uint32_t index, std::string_view row) {
        visit(index, row);
        return false;
    }));
    EXPECT_EQ(seen, std::vector<std::string>{"0Mapo   "});
    EXPECT_FALSE(dbf::ForEachTableRow(dir.File("missing.dbf"), visit));
}

}  // namespace
