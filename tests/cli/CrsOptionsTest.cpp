// sendaro-convert with coordinate systems: the note about a projected .prj, --to-wgs84 and
// --source-crs, and the inputs they refuse.

#include <gtest/gtest.h>
#include <shapefil.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/ConverterTest.h"
#include "tests/support/ShapeFixtures.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using clitest::Golden;
using clitest::Written;
using testsupport::ReadFileBytes;
using testsupport::TempDir;
using Args = std::vector<std::string>;

// Seoul and Busan in Korea 2000 / Central Belt 2010; the golden document holds the six
// decimals cs2cs gives for them (126.977996,37.566500 and 129.075602,35.179602).
const Point kSeoul{198056, 551885};
const Point kBusan{389077, 288994};
const Point kOutside{1e12, 1e12};
const std::vector<testsupport::Shape> kRoads = {{{kSeoul, kBusan}}, {{kBusan, kSeoul}}};

const std::string kOldOutput = "an earlier document";
const std::string kLines = "--geometry=lines";
const std::string kStoredNote =
    "coordinates are Korea 2000 / Central Belt 2010 (EPSG:5186), written as stored; "
    "--to-wgs84 writes longitude/latitude";
const std::string kAssumedNote =
    "no .prj and no --source-crs; the bounds fit longitude/latitude, so the coordinates are "
    "taken as WGS 84";

class CrsOptions : public clitest::ConverterTest {
protected:
    // name.shp of shapes, with the golden .prj prjGolden beside it unless that is empty.
    std::string Roads(const std::string& name, const std::string& prjGolden,
                      const std::vector<testsupport::Shape>& shapes = kRoads) const {
        testsupport::WriteShapefile(File(name + ".shp"), SHPT_ARC, shapes);
        if (!prjGolden.empty()) {
            testsupport::WriteFileBytes(File(name + ".prj"), Golden(prjGolden));
        }
        return File(name + ".shp");
    }

    // A sample shapefile copied in, with the golden .prj prjGolden unless that is empty.
    std::string Sample(const std::string& name, const std::string& prjGolden) const {
        clitest::CopySample(name, m_dir.Path());
        if (!prjGolden.empty()) {
            testsupport::WriteFileBytes(File(name + ".prj"), Golden(prjGolden));
        }
        return File(name + ".shp");
    }
};

TEST_F(CrsOptions, AProjectedPrjIsNamedInANoteAndTheCoordinatesAreWrittenAsStored) {
    const std::string roads = Roads("roads", "korea2000-central-belt.prj");
    const std::string bare = Roads("bare", "");
    const auto plain = Run({kLines, bare});
    ASSERT_EQ(plain.err, Written(bare, File("bare.kml")) + "\n");
    const std::string asStored = ReadFileBytes(File("bare.kml"));

    const auto noted = Run({kLines, roads});
    EXPECT_EQ(noted.status, 0);
    EXPECT_EQ(noted.err,
              "roads.shp: " + kStoredNote + "\n" + Written(roads, File("roads.kml")) + "\n");
    EXPECT_EQ(ReadFileBytes(File("roads.kml")), asStored);

    const auto quiet = Run({kLines, "--quiet", roads, File("quiet.kml")});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.err, "");
    EXPECT_EQ(ReadFileBytes(File("quiet.kml")), asStored);

    fs::create_directory(File("out"));
    const auto several = Run({kLines, "-o", File("out"), roads, bare});
    EXPECT_EQ(several.status, 0);
    EXPECT_EQ(several.err, "roads.shp: " + kStoredNote + "\n" +
                               Written(roads, File("out/roads.kml")) + "\n" +
                               Written(bare, File("out/bare.kml")) + "\n2 of 2 converted\n");
    EXPECT_EQ(ReadFileBytes(File("out/roads.kml")), asStored);
}

TEST_F(CrsOptions, ToWgs84WritesLongitudeLatitudeFromWhicheverSystemIsNamed) {
    const std::string wkt = Golden("korea2000-central-belt.prj");
    const struct {
        const char* what;
        const char* prj;
        Args options;
    } cases[] = {
        {"the .prj", "korea2000-central-belt.prj", {"--to-wgs84"}},
        {"an EPSG code without a .prj", "", {"--to-wgs84", "--source-crs", "EPSG:5186"}},
        {"an EPSG code over a wrong .prj",
         "wgs84.prj",
         {"--to-wgs84", "--source-crs", "EPSG:5186"}},
        {"WKT", "", {"--source-crs", wkt, "--to-wgs84"}},
        {"a PROJ string",
         "",
         {"--to-wgs84", "--source-crs",
          "+proj=tmerc +lat_0=38 +lon_0=127 +k=1 +x_0=200000 +y_0=600000 +ellps=GRS80 "
          "+units=m"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string shp = (dir.Path() / "roads.shp").string();
        testsupport::WriteShapefile(shp, SHPT_ARC, kRoads);
        if (*c.prj != '\0') {
            testsupport::WriteFileBytes(dir.File("roads.prj"), Golden(c.prj));
        }
        Args args = c.options;
        args.insert(args.end(), {kLines, shp});
        const auto run = Run(args);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, Written(shp, dir.File("roads.kml")) + "\n");
        EXPECT_EQ(ReadFileBytes(dir.File("roads.kml")), Golden("lines/roads-wgs84.kml"));
    }
}

TEST_F(CrsOptions, LongitudeLatitudeInputsAreWrittenByteForByteAsWithoutTheOption) {
    const auto declared = Run({kLines, "--to-wgs84", Sample("seoul-bridges", "wgs84.prj")});
    EXPECT_EQ(declared.status, 0);
    EXPECT_EQ(declared.err, Written("seoul-bridges.shp", File("seoul-bridges.kml")) + "\n");
    EXPECT_EQ(ReadFileBytes(File("seoul-bridges.kml")), Golden("lines/seoul-bridges.kml"));

    const auto assumed = Run({kLines, "--to-wgs84", Sample("seoul-palaces", "")});
    EXPECT_EQ(assumed.status, 0);
    EXPECT_EQ(assumed.err, "seoul-palaces.shp: " + kAssumedNote + "\n" +
                               Written("seoul-palaces.shp", File("seoul-palaces.kml")) + "\n");
    EXPECT_EQ(ReadFileBytes(File("seoul-palaces.kml")), Golden("lines/seoul-palaces.kml"));
}

TEST_F(CrsOptions, InputsWithoutAUsableSystemAreRefusedAndTheOldDocumentKept) {
    const struct {
        const char* what;
        std::string prjText;  // empty for no .prj
        Args options;
        std::string err;  // the start of the expected messages
    } cases[] = {
        {"no .prj, projected bounds",
         "",
         {"--to-wgs84"},
         "roads.shp: not converted: no .prj names the coordinate system and the bounds are not "
         "longitude/latitude; name the system with --source-crs\n"},
        {"no .prj, projected bounds, the default document",
         "",
         {},
         "roads.shp: not converted: no .prj names the coordinate system and the bounds are not "
         "longitude/latitude; name the system with --source-crs\n"},
        {"a .prj PROJ cannot read",
         "PROJCS[\"broken\",GEOGCS[",
         {"--to-wgs84"},
         "roads.shp: not converted: roads.prj cannot be used ("},
        {"an unknown --source-crs",
         "",
         {"--to-wgs84", "--source-crs", "EPSG:999999"},
         "roads.shp: not converted: --source-crs names no coordinate system PROJ can use ("},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string shp = (dir.Path() / "roads.shp").string();
        testsupport::WriteShapefile(shp, SHPT_ARC, kRoads);
        if (!c.prjText.empty()) {
            testsupport::WriteFileBytes(dir.File("roads.prj"), c.prjText);
        }
        testsupport::WriteFileBytes(dir.File("old.kml"), kOldOutput);
        Args args = c.options;
        args.insert(args.end(), {shp, dir.File("old.kml")});
        const auto run = Run(args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err.substr(0, c.err.size()), c.err) << run.err;
        EXPECT_EQ(run.err.find(" -> "), std::string::npos) << run.err;
        EXPECT_EQ(ReadFileBytes(dir.File("old.kml")), kOldOutput);
        // Nothing else written: no document, no temporary file.
        const auto files =
            std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator());
        EXPECT_EQ(files, c.prjText.empty() ? 3 : 4);
    }
}

TEST_F(CrsOptions, AShapeWithAPointOutsideTheDomainIsSkippedAndTold) {
    const std::string roads =
        Roads("roads", "korea2000-central-belt.prj", {kRoads[0], {{kSeoul, kOutside}}, kRoads[1]});
    const auto run = Run({kLines, "--to-wgs84", roads});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err,
              "roads.shp: 1 shape skipped: 1 shape has points outside the coordinate "
              "transformation's domain\n" +
                  Written(roads, File("roads.kml")) + "\n");
    EXPECT_EQ(ReadFileBytes(File("roads.kml")), Golden("lines/roads-wgs84.kml"));
}

// A polygon larger than a chunk reaches its worker whole in the native document; a point of
// it outside the domain still leaves out that record and nothing else.
TEST_F(CrsOptions, ALargePolygonWithAPointOutsideTheDomainIsSkippedWhole) {
    testsupport::Part ring;
    for (int i = 0; i < 5000; ++i) {  // 80 KB of vertices: more than one chunk
        ring.push_back(Point{kSeoul.x + (i % 2 == 0 ? 0 : 10), kSeoul.y - i});
    }
    ring.push_back(ring.front());
    testsupport::Part outside = ring;
    outside[2500] = kOutside;
    const std::string shp = File("areas.shp");
    testsupport::WriteShapefile(shp, SHPT_POLYGON, {{ring}, {outside}, {ring}});
    testsupport::WriteFileBytes(File("areas.prj"), Golden("korea2000-central-belt.prj"));
    const auto run = Run({"--geometry", "native", "--to-wgs84", shp});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err,
              "areas.shp: 1 shape skipped: 1 shape has points outside the coordinate "
              "transformation's domain\n" +
                  Written(shp, File("areas.kml")) + "\n");
    const std::string kml = ReadFileBytes(File("areas.kml"));
    std::size_t placemarks = 0;
    for (auto at = kml.find("<Placemark>"); at != std::string::npos;
         at = kml.find("<Placemark>", at + 1)) {
        ++placemarks;
    }
    EXPECT_EQ(placemarks, 2u);
    EXPECT_EQ(kml.find("inf"), std::string::npos);
}

TEST_F(CrsOptions, SourceCrsNeedsToWgs84AndASystem) {
    const std::string roads = Roads("roads", "");
    const struct {
        Args args;
        std::string firstLine;
    } cases[] = {
        {{kLines, "--source-crs", "EPSG:5186", roads},
         "option --source-crs needs --to-wgs84 with --geometry lines or native"},
        {{"--to-wgs84", roads, "--source-crs"}, "option --source-crs needs a coordinate system"},
        {{"--to-wgs84", "--source-crs", "", roads},
         "option --source-crs needs a coordinate system, not an empty value"},
        {{"--to-wgs84", "--source-crs", "EPSG:5186", "--source-crs", "EPSG:5179", roads},
         "option --source-crs is given more than once"},
    };
    for (const auto& c : cases) {
        const auto run = Run(c.args);
        EXPECT_EQ(run.status, 64) << c.firstLine;
        EXPECT_EQ(run.err.substr(0, run.err.find('\n')), "sendaro-convert: " + c.firstLine);
        EXPECT_FALSE(fs::exists(File("roads.kml")));
    }
}

// KML takes longitudes in [-180, 180] and latitudes in [-90, 90]: longitude/latitude output
// wraps the one (a rounding error beyond 180 stays at 180) and skips shapes beyond the other;
// the default document keeps what is stored.
TEST_F(CrsOptions, LongitudeLatitudeOutputWrapsLongitudesAndSkipsShapesBeyondAPole) {
    const std::string kSkipped =
        "edge.shp: 1 shape skipped: 1 shape has points outside the coordinate transformation's "
        "domain\n";
    const struct {
        Args options;
        std::string err;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    } cases[] = {
        {{kLines},
         "",
         {"\r\n180.003313,10.500000\r\n", "\r\n-181.000000,5.000000\r\n",
          "\r\n10.000000,91.000000\r\n"},
         {}},
        {{kLines, "--to-wgs84"},
         kSkipped,
         {"\r\n179.990000,10.000000\r\n-179.996687,10.500000\r\n",
          "\r\n179.000000,5.000000\r\n-179.000000,5.000000\r\n",
          "\r\n179.500000,20.000000\r\n180.000000,20.500000\r\n"},
         {"91.000000", "180.003313", "-180.000000"}},
        {{"--full"},
         "edge.shp: no table (.dbf) beside the shapefile: the placemarks have no attributes\n" +
             kSkipped,
         {"\r\n179.99,10\r\n-179.996687,10.5\r\n", "\r\n179,5\r\n-179,5\r\n",
          "\r\n179.5,20\r\n180,20.5\r\n"},
         {",91", "180.003313", "-179.99999999999997"}},
        {{"--geometry", "native"},
         "",
         {"\r\n180.003313,10.5\r\n", "\r\n10,91\r\n", "\r\n180.00000000000003,20.5\r\n"},
         {}},
    };
    const std::string shp = Roads("edge", "wgs84.prj",
                                  {{{{179.99, 10}, {180.003313, 10.5}}},
                                   {{{10, 89}, {10, 91}}},
                                   {{{-181, 5}, {-179, 5}}},
                                   {{{179.5, 20}, {180.00000000000003, 20.5}}}});
    for (const auto& c : cases) {
        Args args = c.options;
        args.insert(args.end(), {shp, File("edge.kml")});
        const auto run = Run(args);
        EXPECT_EQ(run.status, 0) << args[0];
        EXPECT_EQ(run.err, c.err + Written(shp, File("edge.kml")) + "\n") << args[0];
        const std::string kml = ReadFileBytes(File("edge.kml"));
        for (const std::string& text : c.present) {
            EXPECT_NE(kml.find(text), std::string::npos) << args[0] << ": " << text;
        }
        for (const std::string& text : c.absent) {
            EXPECT_EQ(kml.find(text), std::string::npos) << args[0] << ": " << text;
        }
    }
}

}  // namespace
