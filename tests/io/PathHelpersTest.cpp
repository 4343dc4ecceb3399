#include "io/PathHelpers.h"

#include <gtest/gtest.h>

#include "tests/support/TempDir.h"

namespace {

TEST(PathHelpers, ExtensionOfTheFinalComponent) {
    const std::pair<std::string, std::string> cases[] = {
        {"roads.shp", ".shp"},
        {"roads.SHP", ".SHP"},
        {"roads.Shp", ".Shp"},
        {"roads", ""},
        {"a.b/roads", ""},
        // POSIX names: a backslash and a drive-like prefix are ordinary characters.
        {"a.b\\roads", ".b\\roads"},
        {"a\\b.shp", ".shp"},
        {"D:roads.old.dbf", ".dbf"},
        {"/x/y/.hidden", ".hidden"},
        {"roads.", "."},
    };
    for (const auto& [path, ext] : cases) {
        EXPECT_EQ(GetFileExtension(path), ext) << path;
    }
}

TEST(PathHelpers, FileExistsForFilesAndFolders) {
    testsupport::TempDir dir;
    testsupport::WriteFileBytes(dir.File("roads.shp"), "");
    EXPECT_TRUE(FileExists(dir.File("roads.shp")));
    EXPECT_TRUE(FileExists(dir.Path().string()));
    EXPECT_FALSE(FileExists(dir.File("roads.dbf")));
    EXPECT_FALSE(FileExists(""));
}

}  // namespace
