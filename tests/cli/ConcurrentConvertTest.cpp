// sendaro-convert converting many files side by side: run under ThreadSanitizer too.

#include <gtest/gtest.h>
#include <shapefil.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/RunProgram.h"
#include "tests/support/ShapeFixtures.h"
#include "tests/support/TempDir.h"

namespace {

// "f<index>"; appended, since GCC 12's -Wrestrict misreads operator+ on a literal in optimised
// builds.
std::string Name(int index) {
    std::string name = "f";
    name += std::to_string(index);
    return name;
}

namespace fs = std::filesystem;
using testsupport::ReadFileBytes;
using testsupport::TempDir;
using Args = std::vector<std::string>;

// Twelve inputs of different sizes, one missing and one with a damaged record, converted
// four at a time: the lines come in input order and every document is the one a conversion
// on its own writes.
TEST(ConcurrentSendaroConvert, ManyInputsSideBySideReportInInputOrder) {
    TempDir dir;
    fs::create_directory(dir.File("out"));
    fs::create_directory(dir.File("alone"));
    Args args = {"--geometry", "lines", "-j", "4", "-o", dir.File("out")};
    // How each line starts, in order; the sizes written are another test's.
    std::vector<std::string> expected;
    for (int i = 0; i < 12; ++i) {
        const std::string name = Name(i) + ".shp";
        args.push_back(dir.File(name));
        if (i == 5) {
            expected.push_back(name + ": not converted: there is no file ");
            continue;
        }
        testsupport::WriteShapefile(dir.File(name), SHPT_ARC,
                                    testsupport::MakeLineShapes(1 + 500 * (i % 4), 3 + i));
        if (i == 9) {
            std::string index = ReadFileBytes(dir.File("f9.shx"));
            index[100 + 8] = 0x7f;  // record 1 now starts past the end of the .shp
            testsupport::WriteFileBytes(dir.File("f9.shx"), index);
            expected.push_back(name + ": 1 shape skipped: ");
        }
        expected.push_back(name + " -> " + dir.File("out/" + Name(i) + ".kml") + ": ");
    }
    expected.emplace_back("11 of 12 converted");
    const auto run = clitest::RunProgram(SENDARO_CONVERT_BIN, args, dir.Path().string());
    EXPECT_EQ(run.status, 1);
    std::istringstream lines(run.err);
    std::string line;
    for (const std::string& start : expected) {
        ASSERT_TRUE(std::getline(lines, line)) << run.err;
        EXPECT_EQ(line.rfind(start, 0), 0u) << line;
    }
    EXPECT_FALSE(std::getline(lines, line)) << line;
    for (int i = 0; i < 12; ++i) {
        if (i == 5) {
            continue;
        }
        const std::string name = Name(i);
        const auto alone =
            clitest::RunProgram(SENDARO_CONVERT_BIN,
                                {"--geometry", "lines", "-j", "1", dir.File(name + ".shp"),
                                 dir.File("alone/" + name + ".kml")},
                                dir.Path().string());
        EXPECT_EQ(ReadFileBytes(dir.File("out/" + name + ".kml")),
                  ReadFileBytes(dir.File("alone/" + name + ".kml")))
            << name;
    }
}

TEST(ConcurrentSendaroConvert, JobsMustBeAWholeNumberOfWorkers) {
    TempDir dir;
    for (const char* bad : {"0", "-3", "two", "", "99999"}) {
        const auto run =
            clitest::RunProgram(SENDARO_CONVERT_BIN, {"-j", bad, "a.shp"}, dir.Path().string());
        EXPECT_EQ(run.status, 64) << bad;
        EXPECT_EQ(run.err.rfind("sendaro-convert: option -j needs a number of workers", 0), 0u)
            << bad << ": " << run.err;
    }
    const auto missing =
        clitest::RunProgram(SENDARO_CONVERT_BIN, {"a.shp", "--jobs"}, dir.Path().string());
    EXPECT_EQ(missing.status, 64);
    EXPECT_EQ(missing.err.rfind("sendaro-convert: option -j needs a number of workers", 0), 0u)
        << missing.err;
}

}  // namespace
