#include "platform/CrtPath.h"

#include <gtest/gtest.h>

#include "tests/support/TempDir.h"

namespace {

// POSIX rules: a backslash and a drive-like prefix are ordinary characters of a name.
TEST(CrtPath, SplitsIntoDirectoryNameAndExtension) {
    struct Case {
        std::string path, drive, dir, fname, ext;
    };
    const Case cases[] = {
        {"D:\\data\\roads.shp", "", "", "D:\\data\\roads", ".shp"},
        {"roads.old.SHP", "", "", "roads.old", ".SHP"},
        {"/home/u/a.b/file", "", "/home/u/a.b/", "file", ""},
        {"dir.x\\name", "", "", "dir", ".x\\name"},
        {"C:file.dbf", "", "", "C:file", ".dbf"},
        {"/data/C:file.dbf", "", "/data/", "C:file", ".dbf"},
        {".shp", "", "", "", ".shp"},
        {"a/b/", "", "a/b/", "", ""},
        {"", "", "", "", ""},
        {"1:x.y", "", "", "1:x", ".y"},
    };
    for (const Case& c : cases) {
        std::string drive, dir, fname, ext;
        crt::_splitpath_s(c.path, &drive, &dir, &fname, &ext);
        EXPECT_EQ(drive, c.drive) << c.path;
        EXPECT_EQ(dir, c.dir) << c.path;
        EXPECT_EQ(fname, c.fname) << c.path;
        EXPECT_EQ(ext, c.ext) << c.path;
    }
}

TEST(CrtPath, SplitsPathsLongerThanFixedBuffers) {
    const std::string longName(1000, 'n');
    std::string fname;
    std::string ext;
    crt::_splitpath_s("/tmp/" + longName + ".shp", nullptr, nullptr, &fname, &ext);
    EXPECT_EQ(fname, longName);
    EXPECT_EQ(ext, ".shp");
}

TEST(CrtPath, AccessTestsExistenceOfFilesAndFolders) {
    testsupport::TempDir dir;
    testsupport::WriteFileBytes(dir.File("a.shp"), "x");
    EXPECT_EQ(crt::_access(dir.File("a.shp").c_str(), 0), 0);
    EXPECT_EQ(crt::_access(dir.Path().c_str(), 0), 0);
    EXPECT_EQ(crt::_access(dir.File("missing").c_str(), 0), -1);
    EXPECT_EQ(crt::_access("", 0), -1);
}

}  // namespace
