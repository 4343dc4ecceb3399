// Several inputs in one regionated archive (--combine with --regions): doc.kml first with a
// Folder per input that links its own tree of tiles, read back by the archives' walker (every
// href resolves, every tile parses and passes the schema, each tree's leaves hold its input's
// placemarks exactly, under its own Schema and styles, within the budget), the same bytes for
// any -j, and an input that fails writes nothing.

#include <gtest/gtest.h>
#include <shapefil.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "tests/cli/ConverterTest.h"
#include "tests/regions/RegionWalker.h"
#include "tests/support/DbfFixtures.h"
#include "tests/support/KmlValidator.h"
#include "tests/support/ShapeFixtures.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using clitest::Golden;
using regiontest::Archive;
using regiontest::TileDoc;
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

// "경복궁" in CP949, and in UTF-8.
const std::string kPalaceCp949 = "\xB0\xE6\xBA\xB9\xB1\xC3";
const std::string kPalaceUtf8 = "\xEA\xB2\xBD\xEB\xB3\xB5\xEA\xB6\x81";

// What a view may load of one tree, and what an inner tile's placemarks may hold, at the
// default limits (8,000 vertices a tile, 2.5 tiles' worth in an inner one).
constexpr std::size_t kViewVertices = 500000;
constexpr std::size_t kInnerVertices = 20000;

class CombineRegions : public clitest::ConverterTest {
protected:
    void SetUp() override {
        ConverterTest::SetUp();
        // Enough lines in longitude/latitude for a tree of several levels, each named.
        std::vector<testsupport::Shape> lines;
        std::vector<testsupport::DbfRow> rows;
        for (int i = 0; i < 3000; ++i) {
            testsupport::Part part;
            for (int k = 0; k < 9; ++k) {
                part.push_back({126.9 + (i % 60) * 0.003 + k * 0.0002,
                                37.5 + (i / 60) * 0.002 + (k % 2) * 0.0001});
            }
            lines.push_back({part});
            rows.push_back({"r" + std::to_string(i), std::to_string(i % 7)});
        }
        testsupport::WriteShapefile(File("roads.shp"), SHPT_ARC, lines);
        testsupport::WriteDbf(File("roads.dbf"), {{"ROAD", 'C', 8, 0}, {"LANES", 'N', 3, 0}}, rows);
        WriteFileBytes(File("roads.prj"), Golden("wgs84.prj"));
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
                          File("roads.shp"), File("districts.shp")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "roads.shp -> " + File("both.kmz") + "\ndistricts.shp -> " +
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
    // doc.kml links each tree's root, in the order given; roads' tree has several levels.
    const TileDoc& doc = archive.docs.at("doc.kml");
    ASSERT_EQ(doc.links.size(), 2u);
    EXPECT_EQ(doc.links[0].target, "tiles/1/0-0-0.kml");
    EXPECT_EQ(doc.links[1].target, "tiles/2/0-0-0.kml");
    EXPECT_GT(TreeDocs(archive, "tiles/1/").size(), 4u);
    EXPECT_EQ(TreeDocs(archive, "tiles/2/").size(), 1u);

    const TileDoc roads = FullDocument("roads");
    const TileDoc districts = FullDocument("districts");
    ExpectExactTree(archive, "tiles/1/", roads);
    ExpectExactTree(archive, "tiles/2/", districts);
    EXPECT_EQ(districts.balloons,
              std::vector<std::string>{kPalaceUtf8 + "|#featureStyle|NAME=" + kPalaceUtf8});
    ExpectViewsWithinBudget(archive, "tiles/1/", roads);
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
                kml.find("<Schema name=\"" + std::string(tree == "1" ? "roads" : "districts") +
                         "\" id=\"attributes" + tree + "\">"),
                std::string::npos)
                << entry.path();
            EXPECT_EQ(kml.find("attributes" + other), std::string::npos) << entry.path();
        }
    }
    const std::string docKml = ReadFileBytes((unzipped / "doc.kml").string());
    EXPECT_LT(docKml.find("<Folder>\r\n<name>roads</name>"),
              docKml.find("<Folder>\r\n<name>districts</name>"));
    EXPECT_TRUE(testsupport::PassesKmlSchema(documents));

    // The same bytes for any number of workers (the archive's name is its document's).
    const std::string wide = m_scratch.File("j4/both.kmz");
    fs::create_directories(fs::path(wide).parent_path());
    const auto four = Run({"--regions", "--to-wgs84", "-j", "4", "--combine", wide,
                           File("roads.shp"), File("districts.shp")});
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
        const auto run = Run({"--regions", "--combine", File("both.kmz"), File("roads.shp"),
                              File(c.input), File("roads.shp")});
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
        EXPECT_EQ(ReadFileBytes(File("both.kmz")), "old");
        std::set<std::string> files;
        for (const auto& entry : fs::directory_iterator(m_dir.Path())) {
            files.insert(entry.path().filename().string());
        }
        EXPECT_EQ(files, (std::set<std::string>{"both.kmz", "districts.cpg", "districts.dbf",
                                                "districts.prj", "districts.shp", "districts.shx",
                                                "metres.shp", "metres.shx", "roads.dbf",
                                                "roads.prj", "roads.shp", "roads.shx"}));
    }
}

}  // namespace
