// A file of the shapefile that is there but cannot be read is told with the system's reason,
// never taken for a missing one.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/ConverterTest.h"
#include "tests/cli/RunProgram.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using clitest::Golden;
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;
using Args = std::vector<std::string>;

using UnreadableInput = clitest::ConverterTest;

TEST_F(UnreadableInput, IsToldWithTheSystemsReason) {
    const std::string notReadable = "roads.shp: not converted: ";
    const struct {
        const char* what;
        const char* locked;  // the file nobody may read
        Args options;
        int status;
        std::string err;
    } cases[] = {
        {"the table of the attributes",
         ".dbf",
         {"--geometry", "native", "--attributes"},
         1,
         notReadable + "cannot read roads.dbf: Permission denied\n"},
        {"the table of the names, not a usage error",
         ".dbf",
         {"--full", "--name-field", "name"},
         1,
         notReadable + "cannot read roads.dbf: Permission denied\n"},
        {"the table of the map's classes, not a usage error",
         ".dbf",
         {"--full", "--color-by", "name"},
         1,
         notReadable + "cannot read roads.dbf: Permission denied\n"},
        {"the code page of the table",
         ".cpg",
         {"--full"},
         1,
         notReadable + "cannot read roads.cpg: Permission denied\n"},
        {"the index of the native document",
         ".shx",
         {"--geometry", "native"},
         1,
         notReadable + "cannot read roads.shx: Permission denied\n"},
        {"the index",
         ".shx",
         {"--geometry", "lines"},
         1,
         notReadable + "cannot read roads.shx: Permission denied\n"},
        {"the shapes", ".shp", {}, 1, notReadable + "cannot read roads.shp: Permission denied\n"},
        {"the coordinate system to transform from",
         ".prj",
         {"--to-wgs84"},
         1,
         notReadable +
             "roads.prj cannot be used (Permission denied); name the system with --source-crs\n"},
        {"the coordinate system of coordinates written as stored",
         ".prj",
         {"--geometry", "lines"},
         0,
         "roads.shp: cannot read roads.prj: Permission denied; the coordinates' system is not "
         "known\nroads.shp -> roads.kml: 5 placemarks, 1.1 kB\n"},
        {"the table of the dialog's document, which reads none",
         ".dbf",
         {"--geometry", "lines"},
         0,
         "roads.shp -> roads.kml: 5 placemarks, 1.1 kB\n"},
        {"the table of the full document",
         ".dbf",
         {},
         1,
         notReadable + "cannot read roads.dbf: Permission denied\n"},
    };
    fs::permissions(m_dir.Path(), fs::perms(0755));
    const fs::path before = fs::current_path();
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = m_dir.Path() / std::to_string(number++);
        fs::create_directory(folder);
        fs::permissions(folder, fs::perms::all);  // the document goes there
        clitest::CopySample("seoul-bridges", folder);
        for (const char* ext : {".shp", ".shx", ".dbf"}) {
            fs::rename(folder / (std::string("seoul-bridges") + ext),
                       folder / (std::string("roads") + ext));
        }
        WriteFileBytes((folder / "roads.cpg").string(), "UTF-8");
        WriteFileBytes((folder / "roads.prj").string(), Golden("wgs84.prj"));
        fs::permissions(folder / (std::string("roads") + c.locked), fs::perms::none);
        Args args = c.options;
        args.insert(args.end(), {"roads.shp", "roads.kml"});
        fs::current_path(folder);
        const auto run = clitest::RunProgramWith(SENDARO_CONVERT_BIN, args, RunDir(),
                                                 clitest::BecomeOrdinaryUserIfRoot);
        fs::current_path(before);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(fs::exists(folder / "roads.kml"), c.status == 0);
        if (c.status == 0) {
            EXPECT_EQ(ReadFileBytes((folder / "roads.kml").string()),
                      Golden("lines/seoul-bridges.kml"));
        }
    }
}

}  // namespace
