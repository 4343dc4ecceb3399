// Several inputs in one document (--combine): a Folder per input in the order given, each with
// its own Schema, code page and coordinate system, in the native document and the default
// one, as .kml and .kmz, read back by the regionated archives' walker; an input that fails
// writes nothing; and the usage errors of the option. With --regions, one archive whose
// doc.kml links a tree of tiles per input: every tile parses and passes the schema, each
// tree's leaves hold its input's placemarks exactly under its own Schema and styles, within
// the budget, in the same bytes for any -j.

#include <gtest/gtest.h>
#include <shapefil.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "fuzz/RegionWalker.h"
#include "tests/cli/ConverterTest.h"
#include "tests/kmz/ZipReadBack.h"
#include "tests/support/DbfFixtures.h"
#include "tests/support/KmlValidator.h"
#include "tests/support/ShapeFixtures.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using clitest::Golden;
using clitest::UsageLines;
using regiontest::Archive;
using regiontest::TileDoc;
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
        {{"--regions", "--combine", File("a.kml"), File("roads.shp")},
         "with --regions the output is an archive of tiles: use .kmz, not " + File("a.kml")},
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

// What a view may load of one tree, and what an inner tile's placemarks may hold, at the
// default limits (8,000 vertices a tile, 2.5 tiles' worth in an inner one).
constexpr std::size_t kViewVertices = 500000;
constexpr std::size_t kInnerVertices = 20000;

// Several inputs in one regionated archive (--combine with --regions).
class CombineRegions : public Combine {
protected:
    void SetUp() override {
        Combine::SetUp();
        // Enough named lines in longitude/latitude for a tree of several levels.
        std::vector<testsupport::DbfRow> rows;
        for (int i = 0; i < 3000; ++i) {
            // Appended, not "s" + ...: GCC 12 warns of an overlap in that (-Wrestrict).
            std::string name = "s";
            name += std::to_string(i);
            rows.push_back({name, std::to_string(i % 7)});
        }
        testsupport::WriteShapefile(File("streets.shp"), SHPT_ARC, testsupport::MakeLineGrid(3000));
        testsupport::WriteDbf(File("streets.dbf"), {{"STREET", 'C', 8, 0}, {"LANES", 'N', 3, 0}},
                              rows);
        WriteFileBytes(File("streets.prj"), Golden("wgs84.prj"));
    }

    // The input's own --full document, as the walker reads it.
    TileDoc FullDocument(const std::string& input) {
        const std::string kml = m_scratch.File(input + ".kml");
        const auto run = Run({"--full", "--to-wgs84", File(input + ".shp"), kml});
        EXPECT_EQ(run.status, 0) << run.err;
        return regiontest::ReadDocument(kml);
    }

    // The archive's entries unzipped into a folder of the scratch space.
    fs::path Unzipped(const std::string& kmz) {
        const fs::path into = m_scratch.File("unzipped");
        const std::string unzip = "unzip -q -o '" + kmz + "' -d '" + into.string() + "'";
        EXPECT_EQ(std::system(unzip.c_str()), 0);
        return into;
    }
};

// The tree's documents: those in its folder.
std::vector<const TileDoc*> TreeDocs(const Archive& archive, const std::string& folder) {
    std::vector<const TileDoc*> docs;
    for (const auto& [name, doc] : archive.docs) {
        if (name.rfind(folder, 0) == 0) {
            docs.push_back(&doc);
        }
    }
    return docs;
}

// The leaves hold every placemark of the input exactly, with its attributes and style, and
// every inner tile keeps to its budget.
void ExpectExactTree(const Archive& archive, const std::string& folder, const TileDoc& full) {
    std::unordered_multiset<std::string> leaves;
    std::multiset<std::string> balloons;
    for (const TileDoc* doc : TreeDocs(archive, folder)) {
        if (doc->leaf() || !doc->hasContent) {
            leaves.insert(doc->coordinates.begin(), doc->coordinates.end());
            balloons.insert(doc->balloons.begin(), doc->balloons.end());
        } else {
            EXPECT_LE(doc->vertices, kInnerVertices) << doc->name;
        }
    }
    EXPECT_EQ(leaves, std::unordered_multiset<std::string>(full.coordinates.begin(),
                                                           full.coordinates.end()))
        << folder;
    EXPECT_EQ(balloons, std::multiset<std::string>(full.balloons.begin(), full.balloons.end()))
        << folder;
}

// From the widest view of the tree's input down to a street's, what each view loads of the
// tree stays within the budget.
void ExpectViewsWithinBudget(const Archive& archive, const std::string& folder,
                             const TileDoc& full) {
    regiontest::View view;
    regiontest::ParseTuple(full.coordinates.front(), view.lon, view.lat);
    for (double ppd = 1000; ppd < 1e7; ppd *= 4) {
        view.pixelsPerDegree = ppd;
        const regiontest::ViewLoad load = regiontest::Play(archive, view);
        std::size_t vertices = 0;
        for (const std::string& name : load.loaded) {
            vertices += name.rfind(folder, 0) == 0 ? archive.docs.at(name).vertices : 0;
        }
        EXPECT_LE(vertices, kViewVertices) << folder << " at " << ppd;
        EXPECT_TRUE(load.loaded.count(folder + "0-0-0.kml")) << folder << " at " << ppd;
    }
}

TEST_F(CombineRegions, EachInputIsATreeOfItsOwnInTheOneArchive) {
    const auto run = Run({"--regions", "--to-wgs84", "-j", "1", "--combine", File("both.kmz"),
                          File("streets.shp"), File("districts.shp")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "streets.shp -> " + File("both.kmz") + "\ndistricts.shp -> " +
                           File("both.kmz") + "\n2 of 2 converted\n");
    const Archive archive = regiontest::ReadArchive(File("both.kmz"));
    EXPECT_EQ(archive.problems, std::vector<std::string>{});
    ASSERT_FALSE(archive.entries.empty());
    EXPECT_EQ(archive.entries.front(), "doc.kml");
    for (const std::string& entry : archive.entries) {
        EXPECT_TRUE(entry == "doc.kml" || entry.rfind("tiles/1/", 0) == 0 ||
                    entry.rfind("tiles/2/", 0) == 0)
            << entry;
    }
    // doc.kml links each tree's root, in the order given; streets' tree has several levels.
    const TileDoc& doc = archive.docs.at("doc.kml");
    ASSERT_EQ(doc.links.size(), 2u);
    EXPECT_EQ(doc.links[0].target, "tiles/1/0-0-0.kml");
    EXPECT_EQ(doc.links[1].target, "tiles/2/0-0-0.kml");
    EXPECT_GT(TreeDocs(archive, "tiles/1/").size(), 4u);
    EXPECT_EQ(TreeDocs(archive, "tiles/2/").size(), 1u);

    const TileDoc streets = FullDocument("streets");
    const TileDoc districts = FullDocument("districts");
    ExpectExactTree(archive, "tiles/1/", streets);
    ExpectExactTree(archive, "tiles/2/", districts);
    EXPECT_EQ(districts.balloons,
              std::vector<std::string>{kPalaceUtf8 + "|#featureStyle|NAME=" + kPalaceUtf8});
    ExpectViewsWithinBudget(archive, "tiles/1/", streets);
    ExpectViewsWithinBudget(archive, "tiles/2/", districts);

    // Every document passes the schema; each tree's tiles have its own Schema.
    const fs::path unzipped = Unzipped(File("both.kmz"));
    std::vector<std::string> documents;
    for (const auto& entry : fs::recursive_directory_iterator(unzipped)) {
        if (entry.path().extension() != ".kml") {
            continue;
        }
        documents.push_back(entry.path().string());
        const std::string kml = ReadFileBytes(entry.path().string());
        const std::string tree = fs::relative(entry.path(), unzipped).begin()->string() == "tiles"
                                     ? entry.path().parent_path().filename().string()
                                     : "";
        if (!tree.empty()) {
            const std::string other = tree == "1" ? "2" : "1";
            EXPECT_NE(
                kml.find("<Schema name=\"" + std::string(tree == "1" ? "streets" : "districts") +
                         "\" id=\"attributes" + tree + "\">"),
                std::string::npos)
                << entry.path();
            EXPECT_EQ(kml.find("attributes" + other), std::string::npos) << entry.path();
        }
    }
    const std::string docKml = ReadFileBytes((unzipped / "doc.kml").string());
    EXPECT_LT(docKml.find("<Folder>\r\n<name>streets</name>"),
              docKml.find("<Folder>\r\n<name>districts</name>"));
    EXPECT_TRUE(testsupport::PassesKmlSchema(documents));

    // The same bytes for any number of workers (the archive's name is its document's).
    const std::string wide = m_scratch.File("j4/both.kmz");
    fs::create_directories(fs::path(wide).parent_path());
    const auto four = Run({"--regions", "--to-wgs84", "-j", "4", "--combine", wide,
                           File("streets.shp"), File("districts.shp")});
    ASSERT_EQ(four.status, 0) << four.err;
    EXPECT_TRUE(ReadFileBytes(wide) == ReadFileBytes(File("both.kmz")));
}

TEST_F(CombineRegions, EachTreeKeepsItsOwnClassesLegendAndIcons) {
    testsupport::WriteShapefile(File("pois.shp"), SHPT_POINT,
                                {{{{126.9, 37.5}}}, {{{126.95, 37.55}}}, {{{127.0, 37.6}}}});
    testsupport::WriteDbf(File("pois.dbf"), {{"NAME", 'C', 8, 0}}, {{"cafe"}, {"park"}, {"cafe"}});
    WriteFileBytes(File("pois.prj"), Golden("wgs84.prj"));
    const auto run = Run({"--regions", "--to-wgs84", "--color-by", "NAME", "--combine",
                          File("map.kmz"), File("pois.shp"), File("districts.shp")});
    ASSERT_EQ(run.status, 0) << run.err;
    // The walker finds every styleUrl's Style and every icon in the archive.
    const Archive archive = regiontest::ReadArchive(File("map.kmz"));
    EXPECT_EQ(archive.problems, std::vector<std::string>{});
    EXPECT_EQ(archive.entries,
              (std::vector<std::string>{"doc.kml", "tiles/1/0-0-0.kml", "tiles/2/0-0-0.kml",
                                        "files/layer1-class1.png", "files/layer1-class2.png"}));
    const TileDoc& pois = archive.docs.at("tiles/1/0-0-0.kml");
    EXPECT_EQ(pois.styleIds, (std::set<std::string>{"layer1-class1", "layer1-class2"}));
    EXPECT_EQ(pois.icons,
              (std::vector<std::string>{"files/layer1-class1.png", "files/layer1-class2.png"}));
    EXPECT_EQ(pois.balloons, (std::vector<std::string>{"cafe|#layer1-class1|NAME=cafe",
                                                       "park|#layer1-class2|NAME=park",
                                                       "cafe|#layer1-class1|NAME=cafe"}));
    EXPECT_EQ(archive.docs.at("tiles/2/0-0-0.kml").styleIds,
              std::set<std::string>{"layer2-class1"});
    // Each tree's legend in its root, beside its placemarks.
    const std::string root =
        ReadFileBytes((Unzipped(File("map.kmz")) / "tiles/1/0-0-0.kml").string());
    EXPECT_NE(root.find("<Folder><name>park</name>"), std::string::npos);
}

TEST_F(CombineRegions, AnInputThatFailsWritesNothing) {
    testsupport::WriteShapefile(File("metres.shp"), SHPT_POINT, {{{{200000, 450000}}}});
    WriteFileBytes(File("both.kmz"), "old");
    const struct {
        std::string input;
        int status;
        std::string named;
    } cases[] = {
        // Not there: the input is not readable.
        {"missing.shp", 1, "missing.shp: not converted"},
        // In metres and of no named system, after the first tree is written.
        {"metres.shp", 1, "metres.shp: not converted"},
    };
    for (const auto& c : cases) {
        const auto run = Run({"--regions", "--combine", File("both.kmz"), File("streets.shp"),
                              File(c.input), File("streets.shp")});
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
        EXPECT_EQ(ReadFileBytes(File("both.kmz")), "old");
        // Nothing beside the inputs and the old archive.
        for (const auto& entry : fs::directory_iterator(m_dir.Path())) {
            const std::string extension = entry.path().extension().string();
            EXPECT_TRUE(extension != ".kmz" || entry.path().filename() == "both.kmz")
                << entry.path();
            EXPECT_NE(extension, ".kml") << entry.path();
        }
    }
}

}  // namespace
