// --regions from the command line: the archive's name, the usage error for a .kml output,
// input the full document refuses, the same bytes for any -j, and tiles that pass the schema.

#include <gtest/gtest.h>
#include <shapefil.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/ConverterTest.h"
#include "tests/kmz/ZipReadBack.h"
#include "tests/support/KmlValidator.h"
#include "tests/support/ShapeFixtures.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFileBytes;

class RegionsConvert : public clitest::ConverterTest {
protected:
    void SetUp() override {
        ConverterTest::SetUp();
        clitest::CopySample("seoul-bridges", m_dir.Path());
        clitest::CopySample("seoul-palaces", m_dir.Path());
        // Enough lines in longitude/latitude for a tree of several levels.
        std::vector<testsupport::Shape> lines;
        for (int i = 0; i < 3000; ++i) {
            testsupport::Part part;
            for (int k = 0; k < 9; ++k) {
                part.push_back({126.9 + (i % 60) * 0.003 + k * 0.0002,
                                37.5 + (i / 60) * 0.002 + (k % 2) * 0.0001});
            }
            lines.push_back({part});
        }
        testsupport::WriteShapefile(File("lines.shp"), SHPT_ARC, lines);
    }
};

TEST_F(RegionsConvert, KmlOutputIsAUsageErrorThatNamesKmz) {
    const auto run = Run({"--regions", File("seoul-bridges.shp"), File("bridges.kml")});
    EXPECT_EQ(run.status, 64);
    EXPECT_NE(run.err.find("use .kmz"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(File("bridges.kml")));
    EXPECT_EQ(Run({"--regions", "--geometry", "lines", File("seoul-bridges.shp")}).status, 64);
    // The tiles do not carry the map styles yet: refused rather than dropped.
    const auto styled = Run({"--regions", "--color-by", "NAME", File("seoul-bridges.shp")});
    EXPECT_EQ(styled.status, 64);
    EXPECT_NE(styled.err.find("--full"), std::string::npos) << styled.err;
}

TEST_F(RegionsConvert, ArchivesAreNamedKmzWithDocKmlFirst) {
    const auto beside = Run({"--regions", File("seoul-bridges.shp")});
    EXPECT_EQ(beside.status, 0) << beside.err;
    const kmztest::ZipReport report = kmztest::ReadWithPython(File("seoul-bridges.kmz"));
    ASSERT_TRUE(report.read);
    EXPECT_EQ(report.entries.front(), "doc.kml");
    EXPECT_EQ(report.crc, "ok");

    fs::create_directory(File("out"));
    const auto several = Run(
        {"--regions", "--quiet", "-o", File("out"), File("seoul-palaces.shp"), File("lines.shp")});
    EXPECT_EQ(several.status, 0) << several.err;
    EXPECT_EQ(testsupport::FolderEntries(File("out")),
              (std::vector<std::string>{"lines.kmz", "seoul-palaces.kmz"}));
    EXPECT_TRUE(kmztest::UnzipTestsClean(File("out/lines.kmz")));
}

// Run by the ThreadSanitizer build too: the tiles are made on several workers.
class ConcurrentRegionsConvert : public RegionsConvert {};

TEST_F(ConcurrentRegionsConvert, SameBytesForAnyNumberOfWorkers) {
    ASSERT_EQ(Run({"--regions", "-j", "1", File("lines.shp"), File("one.kmz")}).status, 0);
    ASSERT_EQ(Run({"--regions", "-j", "5", File("lines.shp"), File("five.kmz")}).status, 0);
    EXPECT_EQ(ReadFileBytes(File("one.kmz")), ReadFileBytes(File("five.kmz")));
}

TEST_F(RegionsConvert, DataThatIsNotLongitudeLatitudeIsRefusedWithoutAnArchive) {
    testsupport::WriteShapefile(File("metres.shp"), SHPT_POINT, {{{{200000, 450000}}}});
    const auto run = Run({"--regions", File("metres.shp")});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("--source-crs"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(File("metres.kmz")));
}

TEST_F(RegionsConvert, TilesPassTheKmlSchema) {
    const std::string validator = testsupport::KmlValidator();
    if (validator.empty()) {
        GTEST_SKIP() << testsupport::kNoKmlValidator;
    }
    ASSERT_EQ(Run({"--regions", File("lines.shp"), File("lines.kmz")}).status, 0);
    const std::string tiles = m_scratch.File("tiles");
    const std::string unzip = "unzip -q -o '" + File("lines.kmz") + "' -d '" + tiles + "'";
    ASSERT_EQ(std::system(unzip.c_str()), 0);
    std::string command = validator;
    std::size_t count = 0;
    for (const auto& entry : fs::recursive_directory_iterator(tiles)) {
        if (entry.path().extension() == ".kml") {
            command += " '" + entry.path().string() + "'";
            ++count;
        }
    }
    EXPECT_GT(count, 1u);
    command += " >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

}  // namespace
