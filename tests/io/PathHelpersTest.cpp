#include "io/PathHelpers.h"

#include <gtest/gtest.h>

#include "tests/support/TempDir.h"

using namespace io;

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

TEST(PathHelpers, FolderNameAndStemOfAPath) {
    const struct {
        std::string path, folder, prefix, name, stem;
    } cases[] = {
        {"roads.shp", ".", "", "roads.shp", "roads"},
        {"/roads.shp", "/", "/", "roads.shp", "roads"},
        {"/data/maps/roads.shp", "/data/maps", "/data/maps/", "roads.shp", "roads"},
        {"a\\b/c.shp", "a\\b", "a\\b/", "c.shp", "c"},
        {"out/", "out", "out/", "", ""},
        {"dir/.shp", "dir", "dir/", ".shp", ".shp"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetFolder(c.path), c.folder) << c.path;
        EXPECT_EQ(GetFolderPrefix(c.path), c.prefix) << c.path;
        EXPECT_EQ(GetFileName(c.path), c.name) << c.path;
        EXPECT_EQ(GetFileStem(c.path), c.stem) << c.path;
    }
}

TEST(PathHelpers, JoinsAndNormalisesAsText) {
    EXPECT_EQ(JoinPath("out", "a.kml"), "out/a.kml");
    EXPECT_EQ(JoinPath("out/", "a.kml"), "out/a.kml");
    EXPECT_EQ(JoinPath("/", "a.kml"), "/a.kml");
    EXPECT_EQ(LexicallyNormal("out//x/../a.kml"), LexicallyNormal("out/./a.kml"));
    EXPECT_NE(LexicallyNormal("out/a.kml"), LexicallyNormal("out/b.kml"));
}

}  // namespace
