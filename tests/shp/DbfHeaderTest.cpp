#include "shp/DbfHeader.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/DbfFixtures.h"
#include "tests/support/TempDir.h"

using namespace shp;

namespace {

TEST(DbfHeader, ReadsWhereTheRowsAreAndHowManyTheHeaderClaims) {
    testsupport::TempDir dir;
    const std::string path = dir.File("roads.dbf");
    testsupport::WriteDbf(path, {{"NAME", 'C', 10, 0}, {"LANES", 'N', 4, 0}},
                          {{"Mapo", "4"}, {"Seogang", "6"}, {"Yanghwa", "8"}});
    const std::optional<shp::DbfHeader> header = shp::ReadDbfHeader(path);
    ASSERT_TRUE(header.has_value());
    EXPECT_EQ(header->claimedRecords, 3u);
    EXPECT_EQ(header->headerBytes, 32u + 2 * 32u + 1u);  // two field descriptors, terminator
    EXPECT_EQ(header->rowBytes, 1u + 10u + 4u);          // deletion flag first

    // The claim is the header's, whatever the file holds.
    testsupport::SetDbfRecordCount(path, 1000);
    EXPECT_EQ(shp::ReadDbfHeader(path)->claimedRecords, 1000u);
}

TEST(DbfHeader, NoneForAMissingFileOrAHeaderShapelibRefuses) {
    testsupport::TempDir dir;
    EXPECT_FALSE(shp::ReadDbfHeader(dir.File("missing.dbf")).has_value());
    const std::string shortHeader = dir.File("short.dbf");
    testsupport::WriteFileBytes(shortHeader, std::string(20, '\x03'));
    EXPECT_FALSE(shp::ReadDbfHeader(shortHeader).has_value());
    EXPECT_FALSE(shp::ReadDbfHeader(dir.Path().string()).has_value());  // a folder
}

}  // namespace
