// --regions from the command line: the archive's name, the usage error for a .kml output,
// input the full document refuses, the same bytes for any -j, tiles that pass the schema, and
// a styled map's tiles with their styles and icons.

#include <gtest/gtest.h>
#include <shapefil.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "tests/cli/ConverterTest.h"
#include "tests/kmz/ZipReadBack.h"
#include "tests/support/DbfFixtures.h"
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
        testsupport::WriteShapefile(File("lines.shp"), SHPT_ARC, testsupport::MakeLineGrid(3000));
        // Points of three kinds with heights, enough for several tiles.
        std::vector<testsupport::Shape> points;
        std::vector<testsupport::DbfRow> rows;
        for (int i = 0; i < 9000; ++i) {
            points.push_back({{{126.9 + (i % 90) * 0.002, 37.5 + (i / 90) * 0.001}}});
            rows.push_back({"p" + std::to_string(i),
                            i % 3 == 0   ? "park"
                            : i % 3 == 1 ? "cafe"
                                         : "",
                            std::to_string(i % 30)});
        }
        testsupport::WriteShapefile(File("pois.shp"), SHPT_POINT, points);
        testsupport::WriteDbf(File("pois.dbf"),
                              {{"NAME", 'C', 10, 0}, {"KIND", 'C', 10, 0}, {"HEIGHT", 'N', 4, 0}},
                              rows);
    }

    // The archive unzipped into a folder of the scratch space, and its .kml entries.
    std::vector<fs::path> Unzipped(const std::string& kmz, const std::string& folder) {
        const std::string into = m_scratch.File(folder);
        const std::string unzip = "unzip -q -o '" + kmz + "' -d '" + into + "'";
        EXPECT_EQ(std::system(unzip.c_str()), 0);
        std::vector<fs::path> documents;
        for (const auto& entry : fs::recursive_directory_iterator(into)) {
            if (entry.path().extension() == ".kml") {
                documents.push_back(entry.path());
            }
        }
        return documents;
    }
    void ExpectSchemaValid(const std::vector<fs::path>& documents) {
        const std::string validator = testsupport::KmlValidator();
        if (validator.empty()) {
            std::cerr << testsupport::kNoKmlValidator << "\n";
            return;
        }
        std::string command = validator;
        for (const fs::path& document : documents) {
            command += " '" + document.string() + "'";
        }
        command += " >/dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
    }
};

TEST_F(RegionsConvert, KmlOutputIsAUsageErrorThatNamesKmz) {
    const auto run = Run({"--regions", File("seoul-bridges.shp"), File("bridges.kml")});
    EXPECT_EQ(run.status, 64);
    EXPECT_NE(run.err.find("use .kmz"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(File("bridges.kml")));
    EXPECT_EQ(Run({"--regions", "--geometry", "lines", File("seoul-bridges.shp")}).status, 64);
    // Folders of values are not in the tiles: refused rather than dropped.
    const auto folders = Run({"--regions", "--folder-by", "NAME", File("seoul-bridges.shp")});
    EXPECT_EQ(folders.status, 64);
    EXPECT_NE(folders.err.find("--folder-by"), std::string::npos) << folders.err;
    EXPECT_FALSE(fs::exists(File("seoul-bridges.kmz")));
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
    const std::vector<fs::path> documents = Unzipped(File("lines.kmz"), "tiles");
    EXPECT_GT(documents.size(), 1u);
    ExpectSchemaValid(documents);

    // A polygon with a hole, too large for a tile: its pieces and their styles.
    testsupport::Part outer;
    for (int v = 0; v < 20000; ++v) {
        const double a = -v * 2 * 3.14159265358979 / 20000;
        const double r = 0.1 + 0.02 * std::sin(a * 37);
        outer.push_back({127.0 + r * std::cos(a), 37.5 + r * std::sin(a)});
    }
    outer.push_back(outer.front());
    const testsupport::Part hole = {
        {127.0, 37.49}, {127.02, 37.49}, {127.02, 37.51}, {127.0, 37.51}, {127.0, 37.49}};
    testsupport::WriteShapefile(File("area.shp"), SHPT_POLYGON, {{outer, hole}});
    ASSERT_EQ(Run({"--regions", File("area.shp"), File("area.kmz")}).status, 0);
    const std::vector<fs::path> pieces = Unzipped(File("area.kmz"), "area");
    EXPECT_GT(pieces.size(), 4u);
    ExpectSchemaValid(pieces);
}

// Every text between open and close in text.
std::vector<std::string> Between(const std::string& text, const std::string& open,
                                 const std::string& close) {
    std::vector<std::string> found;
    for (std::size_t at = text.find(open); at != std::string::npos; at = text.find(open, at)) {
        at += open.size();
        const std::size_t stop = text.find(close, at);
        if (stop == std::string::npos) {
            break;
        }
        found.push_back(text.substr(at, stop - at));
    }
    return found;
}

// A styled map in tiles: every placemark's styleUrl names a Style of its own document, every
// icon a style names is in the archive, once, and the tiles pass the schema.
TEST_F(ConcurrentRegionsConvert, StyledTilesCarryTheirStylesAndIcons) {
    const std::vector<std::string> map = {"--regions", "--color-by", "KIND", "--height-field",
                                          "HEIGHT"};
    std::vector<std::string> one = map;
    one.insert(one.end(), {"-j", "1", File("pois.shp"), File("one.kmz")});
    std::vector<std::string> four = map;
    four.insert(four.end(), {"-j", "4", File("pois.shp"), File("four.kmz")});
    const auto run = Run(one);
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(Run(four).status, 0);
    EXPECT_EQ(ReadFileBytes(File("one.kmz")), ReadFileBytes(File("four.kmz")));

    const kmztest::ZipReport report = kmztest::ReadWithPython(File("one.kmz"));
    ASSERT_TRUE(report.read);
    EXPECT_EQ(report.crc, "ok");
    const auto& entries = report.entries;
    for (const char* icon : {"files/class1.png", "files/class2.png", "files/class3.png"}) {
        EXPECT_EQ(std::count(entries.begin(), entries.end(), icon), 1) << icon;
    }
    const std::vector<fs::path> documents = Unzipped(File("one.kmz"), "styled");
    EXPECT_GT(documents.size(), 2u);
    for (const fs::path& document : documents) {
        SCOPED_TRACE(document.filename().string());
        const std::string text = ReadFileBytes(document.string());
        const std::vector<std::string> urls = Between(text, "<styleUrl>#", "</styleUrl>");
        for (const std::string& url : std::set<std::string>(urls.begin(), urls.end())) {
            EXPECT_NE(text.find("<Style id=\"" + url + "\">"), std::string::npos) << url;
        }
        EXPECT_GE(urls.size(), Between(text, "<Placemark>", "</Placemark>").size());
        const std::vector<std::string> icons = Between(text, "<Icon><href>", "</href>");
        EXPECT_EQ(icons.size(), 3u);
        for (const std::string& icon : icons) {
            EXPECT_TRUE(fs::exists(document.parent_path() / icon)) << icon;
        }
    }
    ExpectSchemaValid(documents);
}

}  // namespace
