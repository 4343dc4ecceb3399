// Several inputs in one document (--combine): a Folder per input in the order given, each with
// its own Schema, code page and coordinate system, in the native document and the default
// one, as .kml and .kmz, read back by the regionated archives' walker; an input that fails
// writes nothing; and the usage errors of the option.

#include <gtest/gtest.h>
#include <shapefil.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/cli/ConverterTest.h"
#include "tests/kmz/ZipReadBack.h"
#include "tests/regions/RegionWalker.h"
#include "tests/support/DbfFixtures.h"
#include "tests/support/KmlValidator.h"
#include "tests/support/ShapeFixtures.h"
#include "tests/support/TempDir.h"

namespace {

using clitest::Golden;
using clitest::UsageLines;
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;
using Args = std::vector<std::string>;

// "경복궁" in CP949, and in UTF-8.
const std::string kPalaceCp949 = "\xB0\xE6\xBA\xB9\xB1\xC3";
const std::string kPalaceUtf8 = "\xEA\xB2\xBD\xEB\xB3\xB5\xEA\xB6\x81";

class Combine : public clitest::ConverterTest {
protected:
    void SetUp() override {
        ConverterTest::SetUp();
        // A square in Korea 2000 / Central Belt 2010 with a CP949 table.
        testsupport::WriteShapefile(File("districts.shp"), SHPT_POLYGON,
                                    {{{{200000, 500000},
                                       {200000, 501000},
                                       {201000, 501000},
                                       {201000, 500000},
                                       {200000, 500000}}}});
        testsupport::WriteDbf(File("districts.dbf"), {{"NAME", 'C', 12, 0}}, {{kPalaceCp949}});
        WriteFileBytes(File("districts.cpg"), "949");
        WriteFileBytes(File("districts.prj"), Golden("korea2000-central-belt.prj"));
        // Two roads in WGS 84 with a table of other fields, in UTF-8.
        testsupport::WriteShapefile(
            File("roads.shp"), SHPT_ARC,
            {{{{126.5, 37.5}, {126.6, 37.6}}}, {{{126.7, 37.7}, {126.8, 37.8}}}});
        testsupport::WriteDbf(File("roads.dbf"), {{"ROAD", 'C', 8, 0}, {"LANES", 'N', 3, 0}},
                              {{"Main", "4"}, {"Side", "2"}});
        WriteFileBytes(File("roads.cpg"), "UTF-8");
        WriteFileBytes(File("roads.prj"), Golden("wgs84.prj"));
    }

    static void Validate(const std::string& kml) {
        EXPECT_TRUE(testsupport::PassesKmlSchema({kml})) << kml;
    }
};

TEST_F(Combine, EachInputIsAFolderWithItsOwnSchemaCodePageAndSystem) {
    const auto run =
        Run({"--full", "--combine", File("both.kmz"), File("districts.shp"), File("roads.shp")});
    ASSERT_EQ(run.status, 0) << run.err;
    // Each input's placemarks, and no size until the document is complete.
    EXPECT_EQ(run.err, "districts.shp -> " + File("both.kmz") + ": 1 placemark\nroads.shp -> " +
                           File("both.kmz") + ": 2 placemarks\n2 of 2 converted\n");
    const regiontest::Archive archive = regiontest::ReadArchive(File("both.kmz"));
    EXPECT_EQ(archive.problems, std::vector<std::string>{});
    ASSERT_EQ(archive.entries, std::vector<std::string>{"doc.kml"});
    const regiontest::TileDoc& doc = archive.docs.at("doc.kml");
    EXPECT_EQ(doc.balloons,
              (std::vector<std::string>{kPalaceUtf8 + "|#featureStyle|NAME=" + kPalaceUtf8,
                                        "|#featureStyle|ROAD=Main|LANES=4",
                                        "|#featureStyle|ROAD=Side|LANES=2"}));
    // The square in longitude and latitude near the belt's origin; the roads as stored.
    double lon = 0;
    double lat = 0;
    ASSERT_TRUE(regiontest::ParseTuple(doc.coordinates.front(), lon, lat));
    EXPECT_NEAR(lon, 127.0, 0.02);
    EXPECT_NEAR(lat, 37.1, 0.02);
    EXPECT_EQ(doc.coordinates[5], "126.5,37.5");

    ASSERT_EQ(kmztest::ReadWithPython(File("both.kmz"), File("both.kml")).crc, "ok");
    const std::string kml = ReadFileBytes(File("both.kml"));
    Validate(File("both.kml"));
    const std::size_t districts = kml.find("<Folder>\r\n<name>districts</name>");
    const std::size_t roads = kml.find("<Folder>\r\n<name>roads</name>");
    ASSERT_NE(districts, std::string::npos);
    ASSERT_NE(roads, std::string::npos);
    EXPECT_LT(districts, roads);
    // Both Schemas in the Document, before the folders; each placemark names its own.
    EXPECT_LT(kml.find("<Schema name=\"roads\" id=\"attributes2\">"), districts);
    EXPECT_LT(kml.find("<Schema name=\"districts\" id=\"attributes1\">"), districts);
    EXPECT_NE(kml.find("schemaUrl=\"#attributes1\"", districts), std::string::npos);
    EXPECT_GT(kml.find("schemaUrl=\"#attributes2\""), roads);
    EXPECT_EQ(kml.find("<name>both</name>"), kml.find("<name>"));
}

TEST_F(Combine, TheDefaultDocumentAndTheRecordOptionsPerInput) {
    // The default document: the folders in the order given, under its one style.
    const auto lines = Run({"--geometry", "lines", "--combine", File("lines.kml"),
                            File("roads.shp"), File("districts.shp")});
    ASSERT_EQ(lines.status, 0) << lines.err;
    const std::string kml = ReadFileBytes(File("lines.kml"));
    Validate(File("lines.kml"));
    EXPECT_EQ(regiontest::ReadDocument(File("lines.kml")).placemarks, 3u);
    EXPECT_LT(kml.find("<name>roads</name>"), kml.find("<name>districts</name>"));
    EXPECT_EQ(kml.find("<Style id=\"symbolLine\">"), kml.rfind("<Style "));
    EXPECT_NE(kml.find("200000.000000,500000.000000"), std::string::npos);

    // --where and --fields are checked against each input's table.
    const auto where = Run({"--full", "--where", "LANES > 3", "--combine", File("w.kml"),
                            File("roads.shp"), File("districts.shp")});
    EXPECT_EQ(where.status, 64);
    EXPECT_EQ(where.err,
              "sendaro-convert: --where: districts.shp: at column 1: the table has no "
              "field LANES; its fields are NAME\n" +
                  UsageLines());
    const auto kept = Run({"--full", "--where", "LANES > 3", "--fields", "ROAD", "--combine",
                           File("w.kml"), File("roads.shp")});
    ASSERT_EQ(kept.status, 0) << kept.err;
    EXPECT_EQ(regiontest::ReadDocument(File("w.kml")).balloons,
              std::vector<std::string>{"|#featureStyle|ROAD=Main"});
    Validate(File("w.kml"));
}

TEST_F(Combine, EachInputKeepsItsOwnClassesLegendAndIcons) {
    testsupport::WriteShapefile(File("pois.shp"), SHPT_POINT,
                                {{{{126.9, 37.5}}}, {{{126.95, 37.55}}}, {{{127.0, 37.6}}}});
    testsupport::WriteDbf(File("pois.dbf"), {{"NAME", 'C', 8, 0}}, {{"cafe"}, {"park"}, {"cafe"}});
    WriteFileBytes(File("pois.prj"), Golden("wgs84.prj"));
    const auto run = Run({"--full", "--color-by", "NAME", "--combine", File("map.kmz"),
                          File("pois.shp"), File("districts.shp")});
    ASSERT_EQ(run.status, 0) << run.err;
    // The walker finds every styleUrl's Style and every icon in the archive.
    const regiontest::Archive archive = regiontest::ReadArchive(File("map.kmz"));
    EXPECT_EQ(archive.problems, std::vector<std::string>{});
    EXPECT_EQ(archive.entries, (std::vector<std::string>{"doc.kml", "files/layer1-class1.png",
                                                         "files/layer1-class2.png"}));
    const regiontest::TileDoc& doc = archive.docs.at("doc.kml");
    EXPECT_EQ(doc.styleIds,
              (std::set<std::string>{"layer1-class1", "layer1-class2", "layer2-class1"}));
    EXPECT_EQ(doc.balloons, (std::vector<std::string>{
                                "cafe|#layer1-class1|NAME=cafe", "cafe|#layer1-class1|NAME=cafe",
                                "park|#layer1-class2|NAME=park",
                                kPalaceUtf8 + "|#layer2-class1|NAME=" + kPalaceUtf8}));
    ASSERT_EQ(kmztest::ReadWithPython(File("map.kmz"), File("map.kml")).crc, "ok");
    Validate(File("map.kml"));
    // Each input's legend inside its own folder.
    const std::string kml = ReadFileBytes(File("map.kml"));
    EXPECT_LT(kml.find("<Folder><name>park</name>"), kml.find("<name>districts</name>"));
    EXPECT_GT(kml.find("<Folder><name>" + kPalaceUtf8 + "</name>"),
              kml.find("<name>districts</name>"));
}

TEST_F(Combine, AnInputThatFailsWritesNothing) {
    WriteFileBytes(File("both.kml"), "old");
    const auto run = Run({"--full", "--combine", File("both.kml"), File("roads.shp"),
                          File("missing.shp"), File("districts.shp")});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("missing.shp: not converted"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("districts.shp"), std::string::npos) << run.err;
    EXPECT_EQ(ReadFileBytes(File("both.kml")), "old");
    EXPECT_EQ(std::filesystem::directory_iterator(m_dir.File("")) ==
                  std::filesystem::directory_iterator(),
              false);
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.File(""))) {
        EXPECT_EQ(entry.path().extension() == ".kml" && entry.path().filename() != "both.kml",
                  false)
            << entry.path();
    }
}

TEST_F(Combine, UsageErrors) {
    ASSERT_EQ(symlink(File("roads.shp").c_str(), File("link.kml").c_str()), 0);
    const struct {
        Args args;
        std::string error;
    } cases[] = {
        {{"--combine", File("a.txt"), File("roads.shp")},
         "option --combine needs an output ending in .kml or .kmz, not " + File("a.txt")},
        {{"--combine", File("a.kml"), "-o", File("d"), File("roads.shp")},
         "option --combine writes one document, not one per input into -o DIR"},
        {{"--combine", File("a.kml"), File("roads.shp"), File("roads.dbf")},
         "with --combine every path is an input shapefile or zip archive, and " +
             File("roads.dbf") + " is not one"},
        {{"--combine", File("a.kml")}, "no input shapefile given"},
        {{"--kmz", "--combine", File("a.kml"), File("roads.shp")},
         "with --kmz the output must end in .kmz, and " + File("a.kml") + " does not"},
        {{"--regions", "--combine", File("a.kmz"), File("roads.shp")},
         "option --combine does not take --regions yet"},
        {{"--full", "--color-by", "ROAD", "--combine", File("a.kml"), File("roads.shp"),
          File("districts.shp")},
         "option --color-by ROAD: the table of districts.shp has no such field; its fields are "
         "NAME"},
        {{"--combine", File("link.kml"), File("roads.shp"), File("districts.shp")},
         "refusing to write " + File("link.kml") + ": it is the input itself"},
        {{"--combine", File("link.kml"), File("districts.shp"), File("roads.shp")},
         "refusing to write " + File("link.kml") + ": it is named like a shapefile's file"},
    };
    for (const auto& c : cases) {
        const auto run = Run(c.args);
        EXPECT_EQ(run.status, 64) << c.error;
        EXPECT_EQ(run.err, "sendaro-convert: " + c.error + "\n" + UsageLines());
    }
    EXPECT_FALSE(std::filesystem::exists(File("a.kml")));
}

}  // namespace
