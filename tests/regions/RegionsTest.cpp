// The regionated archive of small inputs, read back as a globe reads it: every href resolves,
// every tile parses, child boxes lie in their parent's, views load within the budget, nothing
// draws twice, and the leaves hold every vertex of the --full document exactly.

#include <gtest/gtest.h>
#include <shapefil.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <unordered_set>

#include "cartography/Cartography.h"
#include "crs/CrsTransformFactory.h"
#include "engine/Engine.h"
#include "fullkml/FullKmlFormat.h"
#include "fuzz/RegionWalker.h"
#include "regions/RegionsConversion.h"
#include "regions/TileStyling.h"
#include "tests/support/DbfFixtures.h"
#include "tests/support/ShapeFixtures.h"
#include "tests/support/TempDir.h"

namespace {

using regiontest::Archive;
using regiontest::TileDoc;
using regiontest::View;
using testsupport::Part;
using testsupport::Shape;

constexpr double kMetresPerDegree = 111320;

fullkml::FullKmlSettings Native() {
    fullkml::FullKmlSettings settings;
    settings.attributes = true;
    settings.nameFromNameField = true;
    return settings;
}

struct Input {
    const char* name;
    int shapeType;
    std::vector<Shape> shapes;
};

// A small deterministic generator.
struct Lcg {
    unsigned long long state = 12345;
    double Next() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(state >> 11) / 9007199254740992.0;
    }
};

Part Square(double x, double y, double s, bool clockwise) {
    Part ring = {{x, y}, {x, y + s}, {x + s, y + s}, {x + s, y}, {x, y}};
    if (!clockwise) {
        std::reverse(ring.begin(), ring.end());
    }
    return ring;
}

std::vector<Input> Inputs() {
    Lcg random;
    std::vector<Input> inputs;
    Input points{"points", SHPT_POINT, {}};
    for (int i = 0; i < 600; ++i) {
        points.shapes.push_back({{{126.9 + random.Next() * 0.2, 37.4 + random.Next() * 0.2}}});
    }
    inputs.push_back(points);
    Input lines{"lines", SHPT_ARC, {}};
    for (int i = 0; i < 150; ++i) {
        Part part;
        const double x = 126.9 + random.Next() * 0.2;
        const double y = 37.4 + random.Next() * 0.2;
        for (int v = 0; v < 12; ++v) {
            part.push_back({x + v * 0.0007, y + (v % 2) * 0.0004 + random.Next() * 0.0001});
        }
        lines.shapes.push_back({part});
    }
    inputs.push_back(lines);
    Input holes{"polygons with holes", SHPT_POLYGON, {}};
    for (int i = 0; i < 80; ++i) {
        const double x = 126.9 + (i % 10) * 0.02;
        const double y = 37.4 + (i / 10) * 0.02;
        Part outer;
        for (int v = 0; v < 12; ++v) {  // clockwise, with some jag
            const double a = -v * 2 * 3.14159265358979 / 12;
            const double r = 0.008 + (v % 2) * 0.001;
            outer.push_back({x + r * std::cos(a), y + r * std::sin(a)});
        }
        outer.push_back(outer.front());
        holes.shapes.push_back({outer, Square(x - 0.002, y - 0.002, 0.004, false)});
    }
    inputs.push_back(holes);
    Input across{"shapes across tile edges", SHPT_ARC, {}};
    for (int i = 0; i < 40; ++i) {
        Part part;
        for (int v = 0; v <= 20; ++v) {
            part.push_back({126.9 + v * 0.01, 37.4 + i * 0.005 + (v % 3) * 0.0003});
        }
        across.shapes.push_back({part});
        Part small = {{126.9 + random.Next() * 0.2, 37.4 + random.Next() * 0.2}};
        small.push_back({small[0].x + 0.0005, small[0].y + 0.0003});
        across.shapes.push_back({small});
    }
    inputs.push_back(across);
    Input huge{"one huge polygon", SHPT_POLYGON, {}};
    Part ring;
    for (int v = 0; v < 40; ++v) {
        const double a = -v * 2 * 3.14159265358979 / 40;
        ring.push_back({127.0 + 0.3 * std::cos(a), 37.5 + 0.3 * std::sin(a)});
    }
    ring.push_back(ring.front());
    huge.shapes.push_back({ring});
    for (int i = 0; i < 120; ++i) {
        huge.shapes.push_back(
            {Square(126.85 + random.Next() * 0.3, 37.35 + random.Next() * 0.3, 0.001, true)});
    }
    inputs.push_back(huge);
    inputs.push_back({"an empty file", SHPT_POINT, {}});
    inputs.push_back({"one point", SHPT_POINT, {{{{126.97, 37.56}}}}});
    return inputs;
}

// Where jagged lines start and how they run: their first vertices at random in a box from
// 126.8, 37.3 (its height times a second random number where skewed, so that the lines thin
// out northwards), each vertex a step east of the one before, up to jag north of the start.
struct Jag {
    double width, height;
    bool skewed;
    double step, jag;
};

Input JaggedLines(const char* name, int count, int vertices, const Jag& jag) {
    Lcg random;
    Input input{name, SHPT_ARC, {}};
    for (int i = 0; i < count; ++i) {
        Part part;
        const double x = 126.8 + random.Next() * jag.width;
        const double north = random.Next() * jag.height;
        const double y = 37.3 + north * (jag.skewed ? random.Next() : 1);
        for (int v = 0; v < vertices; ++v) {
            part.push_back({x + v * jag.step, y + random.Next() * jag.jag});
        }
        input.shapes.push_back({part});
    }
    return input;
}

class RegionsArchive : public ::testing::Test {
protected:
    std::string Write(const Input& input) {
        const std::string shp = m_dir.File("in.shp");
        testsupport::WriteShapefile(shp, input.shapeType, input.shapes);
        std::vector<testsupport::DbfRow> rows;
        for (std::size_t i = 0; i < input.shapes.size(); ++i) {
            rows.push_back({"shape " + std::to_string(i)});
        }
        testsupport::WriteDbf(m_dir.File("in.dbf"), {{"NAME", 'C', 20, 0}}, rows);
        if (input.shapes.size() > 3) {
            // A row marked deleted: left out of the archive as the full document leaves it out.
            DBFHandle dbf = DBFOpen(m_dir.File("in.dbf").c_str(), "r+b");
            DBFMarkRecordDeleted(dbf, 2, 1);
            DBFClose(dbf);
        }
        return shp;
    }

    // With a map, the placemarks of --full without its folders.
    TileDoc FullDocument(const std::string& shp,
                         std::shared_ptr<cartography::CCartography> map = nullptr) {
        crs::CCrsTransformFactory crs(crs::CrsMode::ToWgs84);
        fullkml::FullKmlSettings native = Native();
        if (map != nullptr) {
            native.styling = std::make_shared<regions::CTileStylingFactory>(std::move(map));
        }
        fullkml::CFullKmlFormat format(native);
        engine::EnginePlugins plugins;
        plugins.format = &format;
        plugins.transform = &crs;
        const std::string kml = m_dir.File("full.kml");
        EXPECT_EQ(engine::ConvertWithEngine(shp, kml, {}, plugins).outcome,
                  report::ConversionOutcome::Completed);
        return regiontest::ReadDocument(kml);
    }

    report::ConversionReport Regions(const std::string& shp, const std::string& kmz,
                                     unsigned workers, const regions::RegionLimits& limits,
                                     std::shared_ptr<cartography::CCartography> map = nullptr) {
        crs::CCrsTransformFactory crs(crs::CrsMode::ToWgs84);
        regions::RegionsSettings settings;
        settings.native = Native();
        settings.map = std::move(map);
        settings.transform = &crs;
        settings.workers = workers;
        settings.limits = limits;
        return regions::ConvertToRegions(shp, kmz, settings);
    }

    testsupport::TempDir m_dir;
};

// What a view 1920 pixels wide may load, scaled from 500,000 vertices at 8,000 a tile.
std::size_t Budget(const regions::RegionLimits& limits) {
    return limits.tileVertices * 500000 / 8000;
}

// Every href resolves and every document is reached. Each link's box lies in the box of the
// document it is in (the root's: the world), the content's box in its link's. A link loads
// its document from the size at which its content first shows; a link to an inner tile's
// placemarks loads them exactly while they show, a link to a tile (a leaf, or the links of
// an inner tile) for every deeper level behind it.
void ExpectSoundTree(const Archive& archive) {
    ASSERT_FALSE(archive.entries.empty());
    EXPECT_EQ(archive.entries.front(), "doc.kml");
    EXPECT_TRUE(archive.problems.empty()) << archive.problems.front();
    std::map<std::string, regiontest::Box> boxes{{"doc.kml", {90, -90, 180, -180}}};
    std::vector<std::string> pending{"doc.kml"};
    while (!pending.empty()) {
        const std::string name = pending.back();
        const TileDoc& doc = archive.docs.at(name);
        pending.pop_back();
        for (const regiontest::Link& link : doc.links) {
            ASSERT_TRUE(archive.docs.count(link.target)) << link.target;
            const TileDoc& child = archive.docs.at(link.target);
            EXPECT_TRUE(link.region.box.Inside(boxes.at(name))) << link.target;
            if (child.hasContent) {
                EXPECT_TRUE(child.content.box.Inside(link.region.box)) << link.target;
                EXPECT_EQ(link.region.minLod, child.content.minLod) << link.target;
                EXPECT_EQ(link.region.maxLod, child.content.maxLod) << link.target;
                EXPECT_TRUE(child.leaf() || child.links.empty()) << link.target;
            } else {
                EXPECT_EQ(link.region.maxLod, -1) << link.target;
                // The tile's placemarks show from its first view on.
                for (const regiontest::Link& inner : child.links) {
                    const auto placemarks = archive.docs.find(inner.target);
                    if (placemarks != archive.docs.end() && placemarks->second.hasContent &&
                        !placemarks->second.leaf()) {
                        EXPECT_EQ(inner.region.minLod, link.region.minLod) << inner.target;
                    }
                }
            }
            if (boxes.emplace(link.target, link.region.box).second) {
                pending.push_back(link.target);
            }
        }
    }
    EXPECT_EQ(boxes.size(), archive.docs.size()) << "a document no link reaches";
}

// The plan's grid as the archive builds it over the source: where cut shapes get vertices of
// their own.
struct Grid {
    double originX = 0;
    double originY = 0;
    double side = 1;
    double cells = 1;  // per side at the deepest level
    double lodPixels = 512;
};

// The bounds of a document's coordinates.
regiontest::Box CoordinateBounds(const TileDoc& full) {
    regiontest::Box box{-90, 90, -180, 180};
    for (const std::string& tuple : full.coordinates) {
        double lon = 0, lat = 0;
        regiontest::ParseTuple(tuple, lon, lat);
        box.west = std::min(box.west, lon);
        box.east = std::max(box.east, lon);
        box.south = std::min(box.south, lat);
        box.north = std::max(box.north, lat);
    }
    return box;
}

Grid GridOf(const TileDoc& full, const regions::RegionLimits& limits) {
    const regiontest::Box bounds = CoordinateBounds(full);
    const double west = bounds.west, east = bounds.east, south = bounds.south, north = bounds.north;
    Grid grid{west, south, std::max({east - west, north - south, 1e-9}), 1, limits.lodPixels};
    const double smallest =
        limits.lodPixels * limits.exactViewMetres / (limits.viewPixels * kMetresPerDegree);
    while (grid.side / (2 * grid.cells) >= smallest) {
        grid.cells *= 2;
    }
    return grid;
}

// Whether the point lies on a cell edge of the deepest level, to within tolerance degrees.
bool OnCellEdge(double lon, double lat, const Grid& grid, double tolerance) {
    const auto onEdge = [&](double v, double origin) {
        const double at = (v - origin) / grid.side * grid.cells;
        return std::fabs(at - std::round(at)) < 1e-6 + tolerance / grid.side * grid.cells;
    };
    return onEdge(lon, grid.originX) || onEdge(lat, grid.originY);
}

// The most decimals of the tuple's numbers.
int Decimals(const std::string& tuple) {
    int most = 0;
    int digits = -1;  // -1 before a number's point
    for (const char c : tuple) {
        if (c == ',') {
            digits = -1;
        } else if (c == '.') {
            digits = 0;
        } else if (digits >= 0 && c >= '0' && c <= '9') {
            most = std::max(most, ++digits);
        }
    }
    return most;
}

// The decimals an inner tile's placemarks round to: half a pixel of its nearest view, where
// its cell is 2 x lodPixels across; -1 for a leaf's and the root's own placemarks (exact).
int InnerDecimals(const std::string& name, const Grid& grid) {
    unsigned level = 0;
    if (std::sscanf(name.c_str(), "tiles/%u-", &level) != 1 ||
        name.find("-placemarks.kml") == std::string::npos) {
        return -1;
    }
    const double pixel =
        grid.side / std::ldexp(1.0, static_cast<int>(level)) / (2 * grid.lodPixels);
    return std::min(static_cast<int>(std::ceil(-std::log10(pixel))), 17);
}

// Every drawn vertex is a source vertex or lies on a cell edge (where a cut shape's pieces
// meet), inner tiles' rounded to half a pixel of their nearest view; the leaves hold every
// source vertex exactly (and nothing else unless a shape was cut), and every placemark at
// every level shows the balloon and style of its shape.
void ExpectExactLeaves(const Archive& archive, const TileDoc& full, const Grid& grid) {
    const std::unordered_multiset<std::string> source(full.coordinates.begin(),
                                                      full.coordinates.end());
    // The source vertices rounded to each number of decimals that inner tiles have.
    std::map<int, std::set<std::pair<long long, long long>>> rounded;
    const auto roundedKey = [](double lon, double lat, int decimals) {
        const double scale = std::pow(10.0, decimals);
        return std::make_pair(std::llround(lon * scale), std::llround(lat * scale));
    };
    const std::set<std::string> balloons(full.balloons.begin(), full.balloons.end());
    std::unordered_multiset<std::string> leaves;
    std::set<std::string> leafBalloons;
    std::size_t placemarks = 0;
    for (const auto& [name, doc] : archive.docs) {
        const int decimals = InnerDecimals(name, grid);
        if (decimals >= 0 && rounded.count(decimals) == 0) {
            auto& keys = rounded[decimals];
            for (std::size_t i = 0; i + 1 < full.points.size(); i += 2) {
                keys.insert(roundedKey(full.points[i], full.points[i + 1], decimals));
            }
        }
        for (std::size_t i = 0; i < doc.coordinates.size(); ++i) {
            const std::string& tuple = doc.coordinates[i];
            const double lon = doc.points[2 * i];
            const double lat = doc.points[2 * i + 1];
            if (decimals < 0) {
                EXPECT_TRUE(source.count(tuple) || OnCellEdge(lon, lat, grid, 0))
                    << tuple << " in " << name;
                continue;
            }
            EXPECT_LE(Decimals(tuple), decimals) << tuple << " in " << name;
            EXPECT_TRUE(rounded.at(decimals).count(roundedKey(lon, lat, decimals)) ||
                        OnCellEdge(lon, lat, grid, std::pow(10.0, -decimals)))
                << tuple << " in " << name;
        }
        for (const std::string& balloon : doc.balloons) {
            EXPECT_TRUE(balloons.count(balloon)) << balloon << " in " << name;
        }
        if (doc.leaf() || !doc.hasContent) {
            leaves.insert(doc.coordinates.begin(), doc.coordinates.end());
            leafBalloons.insert(doc.balloons.begin(), doc.balloons.end());
            placemarks += doc.placemarks;
        }
    }
    EXPECT_EQ(leafBalloons, balloons);
    if (placemarks == full.placemarks) {
        EXPECT_EQ(leaves, source);
        return;
    }
    EXPECT_GT(placemarks, full.placemarks) << "pieces of cut shapes";
    for (const std::string& tuple : full.coordinates) {
        EXPECT_TRUE(leaves.count(tuple)) << tuple;
    }
}

View WidestView(const TileDoc& full) {
    const regiontest::Box bounds = CoordinateBounds(full);
    const double west = bounds.west, east = bounds.east, south = bounds.south, north = bounds.north;
    View view;
    view.lon = (west + east) / 2;
    view.lat = (south + north) / 2;
    const double cosine = std::cos(view.lat * 3.14159265358979 / 180);
    view.pixelsPerDegree = std::min(1920 / std::max((east - west) * cosine, 1e-9),
                                    1080 / std::max(north - south, 1e-9));
    view.pixelsPerDegree = std::min(view.pixelsPerDegree, 1e7);
    return view;
}

// No shape in two drawn documents: nothing is drawn twice. Documents share only a few
// vertices: repeated ones of the source and the points where a cut shape's pieces meet; a
// shape drawn twice would share all of its own.
void ExpectDrawnOnce(const Archive& archive, const regiontest::ViewLoad& load) {
    std::size_t tuples = 0;
    std::set<std::string> distinct;
    for (const std::string& name : load.drawn) {
        const TileDoc& doc = archive.docs.at(name);
        const std::set<std::string> own(doc.coordinates.begin(), doc.coordinates.end());
        tuples += own.size();
        distinct.insert(own.begin(), own.end());
    }
    EXPECT_LE(tuples - distinct.size(), tuples / 4 + 2);
}

// From the widest view down to the exact one, within the budget and drawn once; at a view
// 300 m wide, every vertex in view drawn exactly.
void ExpectViews(const Archive& archive, const TileDoc& full, std::size_t vertexBudget,
                 std::size_t byteBudget) {
    const View widest = WidestView(full);
    const double exact = 1920 / (300 / kMetresPerDegree);
    for (double ppd = widest.pixelsPerDegree / 2; ppd < exact * 4; ppd *= 1.7) {
        View view = widest;
        view.pixelsPerDegree = ppd;
        const regiontest::ViewLoad load = regiontest::Play(archive, view);
        EXPECT_LE(load.loadedVertices, vertexBudget) << ppd;
        EXPECT_LE(load.loadedBytes, byteBudget) << ppd;
        ExpectDrawnOnce(archive, load);
        // Placemarks are loaded only to be drawn: no level above the drawn one weighs on it.
        for (const std::string& name : load.loaded) {
            EXPECT_TRUE(!archive.docs.at(name).hasContent || load.drawn.count(name)) << name;
        }
    }
    for (std::size_t i = 0; i < full.coordinates.size(); i += full.coordinates.size() / 7 + 1) {
        View view;
        regiontest::ParseTuple(full.coordinates[i], view.lon, view.lat);
        view.pixelsPerDegree = exact;
        const regiontest::ViewLoad load = regiontest::Play(archive, view);
        std::set<std::string> drawn;
        for (const std::string& name : load.drawn) {
            const TileDoc& doc = archive.docs.at(name);
            EXPECT_TRUE(doc.leaf() || !doc.hasContent) << name;
            drawn.insert(doc.coordinates.begin(), doc.coordinates.end());
        }
        const regiontest::Box bounds = view.Bounds();
        for (const std::string& tuple : full.coordinates) {
            double lon = 0, lat = 0;
            regiontest::ParseTuple(tuple, lon, lat);
            if (lon >= bounds.west && lon <= bounds.east && lat >= bounds.south &&
                lat <= bounds.north) {
                EXPECT_TRUE(drawn.count(tuple)) << tuple;
            }
        }
    }
}

TEST_F(RegionsArchive, SmallInputsMakeSoundExactArchives) {
    regions::RegionLimits limits;
    limits.tileVertices = 40;
    limits.tileBytes = 16384;
    for (const Input& input : Inputs()) {
        SCOPED_TRACE(input.name);
        const std::string shp = Write(input);
        const TileDoc full = FullDocument(shp);
        EXPECT_EQ(full.placemarks + (input.shapes.size() > 3 ? 1 : 0), input.shapes.size());
        const std::string kmz = m_dir.File("out.kmz");
        ASSERT_EQ(Regions(shp, kmz, 3, limits).outcome, report::ConversionOutcome::Completed);
        const Archive archive = regiontest::ReadArchive(kmz);
        ExpectSoundTree(archive);
        ExpectExactLeaves(archive, full, GridOf(full, limits));

        // The same bytes whatever the workers.
        const std::string one = m_dir.File("one.kmz");
        ASSERT_EQ(Regions(shp, one, 1, limits).outcome, report::ConversionOutcome::Completed);
        EXPECT_EQ(testsupport::ReadFileBytes(one), testsupport::ReadFileBytes(kmz));

        if (full.coordinates.empty()) {
            EXPECT_EQ(archive.entries.size(), 1u);
            continue;
        }
        if (full.coordinates.size() > 10 * limits.tileVertices) {
            EXPECT_GT(archive.entries.size(), 4u) << "a tree of several levels";
        }
        ExpectViews(archive, full, Budget(limits) + 50, std::numeric_limits<std::size_t>::max());
    }
}

// Dense jagged lines at the real limits: thinned tiles still show where the data is, in 95 %
// of the 60-pixel screen cells that hold source geometry, at every zoom.
TEST_F(RegionsArchive, ThinnedLevelsShowWhereTheDataIs) {
    const Input input = JaggedLines("jagged lines", 4000, 50, {0.4, 0.4, true, 0.00004, 0.0002});
    const std::string shp = Write(input);
    const TileDoc full = FullDocument(shp);
    const regions::RegionLimits limits;
    const std::string kmz = m_dir.File("out.kmz");
    ASSERT_EQ(Regions(shp, kmz, 4, limits).outcome, report::ConversionOutcome::Completed);
    const Archive archive = regiontest::ReadArchive(kmz);
    ExpectSoundTree(archive);
    ExpectExactLeaves(archive, full, GridOf(full, limits));
    EXPECT_GT(archive.entries.size(), 20u);
    const View widest = WidestView(full);
    for (double ppd = widest.pixelsPerDegree; ppd < widest.pixelsPerDegree * 64; ppd *= 2.3) {
        View view = widest;
        view.pixelsPerDegree = ppd;
        const regiontest::ViewLoad load = regiontest::Play(archive, view);
        EXPECT_LE(load.loadedVertices, 500000u);
        EXPECT_LE(load.loadedBytes, std::size_t{64} << 20);
        const regiontest::Box bounds = view.Bounds();
        const auto cellOf = [&](const std::string& tuple) {
            double lon = 0, lat = 0;
            regiontest::ParseTuple(tuple, lon, lat);
            if (lon < bounds.west || lon > bounds.east || lat < bounds.south ||
                lat > bounds.north) {
                return -1L;
            }
            const long column =
                static_cast<long>((lon - bounds.west) / (bounds.east - bounds.west) * 32);
            const long row =
                static_cast<long>((bounds.north - lat) / (bounds.north - bounds.south) * 18);
            return row * 64 + column;
        };
        std::set<long> source;
        std::set<long> drawn;
        for (const std::string& tuple : full.coordinates) {
            source.insert(cellOf(tuple));
        }
        for (const std::string& name : load.drawn) {
            for (const std::string& tuple : archive.docs.at(name).coordinates) {
                drawn.insert(cellOf(tuple));
            }
        }
        source.erase(-1);
        drawn.erase(-1);
        std::size_t covered = 0;
        for (const long cell : source) {
            covered += drawn.count(cell);
        }
        EXPECT_GE(covered * 100, source.size() * 95) << "at " << ppd << " pixels per degree";
        EXPECT_EQ(drawn.size(), covered) << "drawn where there is no data";
    }
    // As a user pans and zooms: the cells the source's segments meet, at random views.
    const auto views = regiontest::RandomViews(archive, 60, 7);
    ASSERT_EQ(views.size(), 60u);
    for (const View& view : views) {
        const regiontest::ViewLoad load = regiontest::Play(archive, view);
        EXPECT_LE(load.loadedVertices, 500000u);
        const regiontest::Coverage coverage = regiontest::CoverageOf(archive, view, load);
        EXPECT_GE(coverage.Covered(), 0.95)
            << view.lon << ", " << view.lat << ", " << regiontest::WidthMetres(view) << " m wide";
        EXPECT_EQ(coverage.drawnFar, 0u);
    }
}

// Dense lines that fill a cell and a fifth of the one north of it: each inner tile holds what
// the part of its cell its data fills takes, so that equal density reads the same in both.
TEST_F(RegionsArchive, EqualDensityReadsTheSameAcrossTiles) {
    const std::string shp =
        Write(JaggedLines("lines of even density", 6000, 40, {0.39, 0.24, false, 0.00025, 0.001}));
    const std::string kmz = m_dir.File("out.kmz");
    ASSERT_EQ(Regions(shp, kmz, 2, {}).outcome, report::ConversionOutcome::Completed);
    const Archive archive = regiontest::ReadArchive(kmz);
    ExpectSoundTree(archive);
    // Vertices per square degree of each level-1 tile's box, south row and north row.
    std::map<bool, std::vector<double>> densities;
    for (const auto& [name, doc] : archive.docs) {
        unsigned column = 0, row = 0;
        if (std::sscanf(name.c_str(), "tiles/1-%u-%u-", &column, &row) == 2 &&
            name.find("-placemarks.kml") != std::string::npos) {
            const regiontest::Box& box = doc.content.box;
            densities[row == 1].push_back(static_cast<double>(doc.vertices) /
                                          ((box.east - box.west) * (box.north - box.south)));
        }
    }
    ASSERT_EQ(densities[false].size(), 2u);
    ASSERT_EQ(densities[true].size(), 2u);
    for (const double north : densities[true]) {
        for (const double south : densities[false]) {
            EXPECT_LT(north, 1.5 * south);
            EXPECT_GT(north, south / 1.5);
        }
    }
}

// Shapes far above a tile's budget, or many around one place, at the real limits: cut along
// the cells, every tile stays within its size and every view within its budget, each level
// shows the whole shape, and the leaves hold every vertex exactly, with the added ones on
// cell edges.
TEST_F(RegionsArchive, GiantShapesAreCutIntoTilesThatCarryThem) {
    Lcg random;
    std::vector<Input> inputs;
    Input polygon{"a polygon of 450,000 vertices with a hole", SHPT_POLYGON, {}};
    Part outer;
    constexpr int kRing = 450000;
    for (int v = 0; v < kRing; ++v) {  // clockwise, concave, jagged
        const double a = -v * 2 * 3.14159265358979 / kRing;
        const double r =
            0.3 + 0.05 * std::sin(a * 37) + 0.01 * std::sin(a * 301) + 0.0002 * random.Next();
        outer.push_back({127.0 + r * std::cos(a), 37.5 + r * std::sin(a)});
    }
    outer.push_back(outer.front());
    Part hole;
    for (int v = 0; v < 2000; ++v) {
        const double a = v * 2 * 3.14159265358979 / 2000;
        hole.push_back({127.05 + 0.05 * std::cos(a), 37.52 + 0.05 * std::sin(a)});
    }
    hole.push_back(hole.front());
    polygon.shapes.push_back({outer, hole});
    for (int i = 0; i < 4; ++i) {
        polygon.shapes.push_back({Square(126.9 + i * 0.05, 37.45, 0.01, true)});
    }
    inputs.push_back(polygon);
    Input line{"a line of 150,000 vertices across many cells", SHPT_ARC, {}};
    Part sweep;
    for (int row = 0; row < 30; ++row) {
        for (int v = 0; v < 5000; ++v) {
            const double x = row % 2 == 0 ? v : 4999 - v;
            sweep.push_back({126.7 + x * 0.00012, 37.2 + row * 0.02 + 0.001 * std::sin(v * 0.7)});
        }
    }
    line.shapes.push_back({sweep});
    inputs.push_back(line);
    // Each under a tile's limit, but all centred on one summit: placed whole in the tile of
    // their centre they would pile into one leaf far over any view's budget.
    Input contours{"100 concentric contours of 6,000 vertices, 0.5 to 55 km across", SHPT_ARC, {}};
    for (int c = 0; c < 100; ++c) {
        const double radius = (0.25 + c * 0.275) * 1000 / kMetresPerDegree;
        Part contour;
        for (int v = 0; v <= 6000; ++v) {
            const double a = v * 2 * 3.14159265358979 / 6000;
            const double r = radius * (1 + 0.03 * std::sin(a * 7 + c));
            contour.push_back({128.5 + r * std::cos(a) / std::cos(35.5 * 3.14159265358979 / 180),
                               35.5 + r * std::sin(a)});
        }
        contours.shapes.push_back({contour});
    }
    inputs.push_back(contours);

    const regions::RegionLimits limits;
    for (const Input& input : inputs) {
        SCOPED_TRACE(input.name);
        const std::string shp = Write(input);
        const TileDoc full = FullDocument(shp);
        const std::string kmz = m_dir.File("out.kmz");
        ASSERT_EQ(Regions(shp, kmz, 3, limits).outcome, report::ConversionOutcome::Completed);
        const std::string one = m_dir.File("one.kmz");
        ASSERT_EQ(Regions(shp, one, 1, limits).outcome, report::ConversionOutcome::Completed);
        EXPECT_EQ(testsupport::ReadFileBytes(one), testsupport::ReadFileBytes(kmz));

        const Archive archive = regiontest::ReadArchive(kmz);
        ExpectSoundTree(archive);  // every href and styleUrl resolves, every tile is reached
        ExpectExactLeaves(archive, full, GridOf(full, limits));
        for (const auto& [name, doc] : archive.docs) {
            EXPECT_LE(doc.bytes, std::size_t{16} << 20) << name;
        }
        ExpectViews(archive, full, 500000, std::size_t{64} << 20);
        // Every level shows the whole shape: the drawn geometry meets the screen cells that
        // the source meets.
        const View widest = WidestView(full);
        for (double ppd = widest.pixelsPerDegree; ppd < widest.pixelsPerDegree * 300; ppd *= 4) {
            View view = widest;
            view.pixelsPerDegree = ppd;
            const regiontest::ViewLoad load = regiontest::Play(archive, view);
            const regiontest::Coverage coverage = regiontest::CoverageOf(archive, view, load);
            EXPECT_GE(coverage.coveredCells * 100, coverage.sourceCells * 95)
                << "at " << ppd << " pixels per degree";
        }
    }
}

// A styled map: every tile's placemarks name Styles of their own document, the icons lie
// once in the archive, each placemark keeps its height and time, and doc.kml holds the legend.
TEST_F(RegionsArchive, StyledTilesCarryTheMap) {
    Lcg random;
    std::vector<Shape> points;
    std::vector<testsupport::DbfRow> rows;
    for (int i = 0; i < 600; ++i) {
        points.push_back({{{126.9 + random.Next() * 0.2, 37.4 + random.Next() * 0.2}}});
        rows.push_back({"point " + std::to_string(i),
                        std::string(1, static_cast<char>('a' + i % 3)), std::to_string(i % 40 + 1),
                        "202001" + std::to_string(10 + i % 20)});
    }
    const std::string shp = m_dir.File("in.shp");
    testsupport::WriteShapefile(shp, SHPT_POINT, points);
    testsupport::WriteDbf(
        m_dir.File("in.dbf"),
        {{"NAME", 'C', 20, 0}, {"KIND", 'C', 4, 0}, {"H", 'N', 6, 0}, {"WHEN", 'D', 8, 0}}, rows);
    cartography::CartographySettings map;
    map.colorBy = "KIND";
    map.heightField = "H";
    map.timeField = "WHEN";
    const TileDoc full = FullDocument(shp, std::make_shared<cartography::CCartography>(map));
    regions::RegionLimits limits;
    limits.tileVertices = 40;
    limits.tileBytes = 16384;
    const std::string kmz = m_dir.File("out.kmz");
    ASSERT_EQ(
        Regions(shp, kmz, 3, limits, std::make_shared<cartography::CCartography>(map)).outcome,
        report::ConversionOutcome::Completed);
    const Archive archive = regiontest::ReadArchive(kmz);
    ExpectSoundTree(archive);  // every styleUrl and icon resolves
    ExpectExactLeaves(archive, full, GridOf(full, limits));
    EXPECT_GT(archive.docs.size(), 4u);
    for (const char* icon : {"files/class1.png", "files/class2.png", "files/class3.png"}) {
        EXPECT_EQ(std::count(archive.entries.begin(), archive.entries.end(), icon), 1) << icon;
    }
    for (const auto& [name, doc] : archive.docs) {
        SCOPED_TRACE(name);
        EXPECT_GE(doc.styleUrls.size(), doc.placemarks);
        EXPECT_EQ(doc.extruded, doc.placemarks);
        EXPECT_EQ(doc.timed, doc.placemarks);
        EXPECT_EQ(doc.icons.size(), 3u);
    }
    // The legend: a folder per class, named by its value.
    EXPECT_EQ(archive.docs.at("doc.kml").styleUrls.size(),
              archive.docs.at("doc.kml").placemarks + 3);

    const std::string one = m_dir.File("one.kmz");
    ASSERT_EQ(
        Regions(shp, one, 1, limits, std::make_shared<cartography::CCartography>(map)).outcome,
        report::ConversionOutcome::Completed);
    EXPECT_EQ(testsupport::ReadFileBytes(one), testsupport::ReadFileBytes(kmz));
}

// The progress goes on through the tiles, one step a tile, and ends at its total.
TEST_F(RegionsArchive, ProgressCoversTheTiles) {
    regions::RegionLimits limits;
    limits.tileVertices = 40;
    const std::string shp = Write(Inputs()[1]);
    const std::string kmz = m_dir.File("out.kmz");
    crs::CCrsTransformFactory crs(crs::CrsMode::ToWgs84);
    regions::RegionsSettings settings;
    settings.native = Native();
    settings.transform = &crs;
    settings.workers = 2;
    settings.limits = limits;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> calls;
    const auto progress = [&](std::uint64_t done, std::uint64_t total) {
        calls.emplace_back(done, total);
    };
    ASSERT_EQ(regions::ConvertToRegions(shp, kmz, settings, progress).outcome,
              report::ConversionOutcome::Completed);
    // One document a tile, besides the inner tiles' placemarks.
    std::size_t tiles = 0;
    for (const auto& [name, doc] : regiontest::ReadArchive(kmz).docs) {
        tiles += doc.hasContent && !doc.leaf() ? 0 : 1;
    }
    ASSERT_GT(tiles, 4u);
    ASSERT_GT(calls.size(), tiles);
    for (std::size_t i = 1; i < calls.size(); ++i) {
        EXPECT_LE(calls[i - 1].first, calls[i].first) << i;
        EXPECT_EQ(calls[i].second, calls.front().second) << i;
    }
    EXPECT_EQ(calls.back().first, calls.back().second);
    // The reading pass ends well before the bar does.
    EXPECT_LT(calls[calls.size() - tiles - 1].first, calls.back().second / 2);
}

TEST_F(RegionsArchive, FailedConversionLeavesNoArchive) {
    // Metres with no .prj: not longitude/latitude, refused as the full document refuses it.
    const std::string shp = m_dir.File("in.shp");
    testsupport::WriteShapefile(shp, SHPT_POINT, {{{{200000, 450000}}}});
    const std::string kmz = m_dir.File("out.kmz");
    const report::ConversionReport report = Regions(shp, kmz, 2, {});
    EXPECT_EQ(report.outcome, report::ConversionOutcome::InputNotReadable);
    EXPECT_NE(report.reason.find("--source-crs"), std::string::npos) << report.reason;
    EXPECT_EQ(testsupport::FolderEntries(m_dir.Path()),
              (std::vector<std::string>{"in.shp", "in.shx"}));
    EXPECT_EQ(Regions(shp, m_dir.File("missing/out.kmz"), 2, {}).outcome,
              report::ConversionOutcome::InputNotReadable);
}

}  // namespace
