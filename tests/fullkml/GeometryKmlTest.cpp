#include "fullkml/GeometryKml.h"

#include <gtest/gtest.h>
#include <shapefil.h>

#include <charconv>
#include <string>
#include <utility>
#include <vector>

#include "fullkml/RingGroups.h"
#include "tests/fullkml/FullDocumentFixture.h"
#include "tests/support/LineEnds.h"

using namespace fullkml;

namespace {

using testsupport::WithCrLf;
using Vertices = std::vector<std::pair<double, double>>;

struct TestShape {
    TestShape(int shapeType, std::vector<Vertices> shapeParts, std::vector<double> altitudes = {})
        : type(shapeType), parts(std::move(shapeParts)), z(std::move(altitudes)) {}

    int type;
    std::vector<Vertices> parts;
    std::vector<double> z;  // empty for 2-D
};

std::string Kml(const TestShape& shape) {
    std::vector<int> starts;
    std::vector<double> x;
    std::vector<double> y;
    for (const Vertices& part : shape.parts) {
        starts.push_back(static_cast<int>(x.size()));
        for (const auto& [px, py] : part) {
            x.push_back(px);
            y.push_back(py);
        }
    }
    ShapeArrays arrays;
    arrays.shapeType = shape.type;
    const bool parted = shape.type % 10 == 3 || shape.type % 10 == 5;
    arrays.partStarts = parted ? starts.data() : nullptr;
    arrays.partCount = parted ? static_cast<int>(starts.size()) : 0;
    arrays.x = x.data();
    arrays.y = y.data();
    arrays.z = shape.z.empty() ? nullptr : shape.z.data();
    arrays.vertexCount = static_cast<int>(x.size());
    std::string out;
    AppendGeometryKml(arrays, {}, out);
    return out;
}

// A number as the writer formats it: the shortest fixed text that reads back as it.
std::string Shortest(double value) {
    char text[64];
    return std::string(
        text, std::to_chars(text, text + sizeof text, value, std::chars_format::fixed).ptr);
}

// Coordinate lines of the vertices, as the writer formats them.
std::string Lines(const Vertices& vertices, const std::vector<double>& z = {}) {
    std::string text;
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        text += Shortest(vertices[i].first) + "," + Shortest(vertices[i].second);
        if (!z.empty()) {
            text.append(",").append(Shortest(z[i]));
        }
        text += "\n";
    }
    return text;
}

std::string Ring(const char* boundary, const Vertices& vertices) {
    return std::string("<") + boundary + ">\n<LinearRing>\n<coordinates>\n" + Lines(vertices) +
           "</coordinates>\n</LinearRing>\n</" + boundary + ">\n";
}

std::string Polygon(const Vertices& outer, const std::vector<Vertices>& holes = {}) {
    std::string text = "<Polygon>\n<tessellate>1</tessellate>\n" + Ring("outerBoundaryIs", outer);
    for (const Vertices& hole : holes) {
        text += Ring("innerBoundaryIs", hole);
    }
    return text + "</Polygon>\n";
}

std::string Multi(const std::string& inner) {
    return "<MultiGeometry>\n" + inner + "</MultiGeometry>\n";
}

// Squares as a shapefile stores them: clockwise for outer rings, counter-clockwise for holes;
// and as KML wants them, the other way round.
Vertices Clockwise(double x0, double y0, double size) {
    return {{x0, y0}, {x0, y0 + size}, {x0 + size, y0 + size}, {x0 + size, y0}, {x0, y0}};
}
Vertices CounterClockwise(double x0, double y0, double size) {
    return {{x0, y0}, {x0 + size, y0}, {x0 + size, y0 + size}, {x0, y0 + size}, {x0, y0}};
}

TEST(GeometryKmlTest, ShapeTypesAndTheirKml) {
    const std::string line = "<LineString>\n<tessellate>1</tessellate>\n<coordinates>\n";
    const std::string lineEnd = "</coordinates>\n</LineString>\n";
    const Vertices outerA = Clockwise(0, 0, 10);
    const Vertices holeA = CounterClockwise(2, 2, 2);
    const Vertices outerB = Clockwise(20, 0, 10);
    const Vertices holeB = CounterClockwise(22, 2, 2);
    const Vertices stray = CounterClockwise(50, 50, 1);
    struct Case {
        const char* what;
        TestShape shape;
        std::string kml;
    };
    const std::vector<Case> cases = {
        {"point",
         {SHPT_POINT, {{{1, 2}}}},
         "<Point>\n<coordinates>\n1,2\n</coordinates>\n</Point>\n"},
        {"point with altitude",
         {SHPT_POINTZ, {{{1, 2}}}, {3}},
         "<Point>\n<altitudeMode>absolute</altitudeMode>\n<coordinates>\n"
         "1,2,3\n</coordinates>\n</Point>\n"},
        {"multipoint",
         {SHPT_MULTIPOINTM, {{{1, 2}, {3, 4}}}},
         Multi("<Point>\n<coordinates>\n1,2\n</coordinates>\n</Point>\n"
               "<Point>\n<coordinates>\n3,4\n</coordinates>\n</Point>\n")},
        {"multipoint of one",
         {SHPT_MULTIPOINT, {{{1, 2}}}},
         Multi("<Point>\n<coordinates>\n1,2\n</coordinates>\n</Point>\n")},
        {"line", {SHPT_ARC, {{{1, 2}, {3, 4}}}}, line + Lines({{1, 2}, {3, 4}}) + lineEnd},
        {"line of two parts",
         {SHPT_ARCM, {{{1, 2}, {3, 4}}, {{5, 6}, {7, 8}}}},
         Multi(line + Lines({{1, 2}, {3, 4}}) + lineEnd + line + Lines({{5, 6}, {7, 8}}) +
               lineEnd)},
        {"line with altitude",
         {SHPT_ARCZ, {{{1, 2}, {3, 4}}}, {5, -6.5}},
         "<LineString>\n<altitudeMode>absolute</altitudeMode>\n<coordinates>\n" +
             Lines({{1, 2}, {3, 4}}, {5, -6.5}) + lineEnd},
        {"polygon, rings turned as KML asks",
         {SHPT_POLYGON, {outerA}},
         Polygon(CounterClockwise(0, 0, 10))},
        {"polygon with a hole",
         {SHPT_POLYGONZ, {outerA, holeA}},
         Polygon(CounterClockwise(0, 0, 10), {Clockwise(2, 2, 2)})},
        {"hole listed before its outer ring",
         {SHPT_POLYGON, {holeA, outerA}},
         Polygon(CounterClockwise(0, 0, 10), {Clockwise(2, 2, 2)})},
        {"two outer rings, each hole with its own",
         {SHPT_POLYGON, {outerA, outerB, holeB, holeA}},
         Multi(Polygon(CounterClockwise(0, 0, 10), {Clockwise(2, 2, 2)}) +
               Polygon(CounterClockwise(20, 0, 10), {Clockwise(22, 2, 2)}))},
        {"a hole in no outer ring is a polygon of its own",
         {SHPT_POLYGON, {outerA, stray}},
         Multi(Polygon(CounterClockwise(0, 0, 10)) + Polygon(stray))},
        {"a hole touching its outer ring",
         {SHPT_POLYGON, {outerA, CounterClockwise(0, 0, 2)}},
         Polygon(CounterClockwise(0, 0, 10), {Clockwise(0, 0, 2)})},
        {"island in a lake in an island: each hole to the smallest ring around it",
         {SHPT_POLYGON,
          {Clockwise(0, 0, 10), CounterClockwise(1, 1, 8), Clockwise(2, 2, 6),
           CounterClockwise(3, 3, 4)}},
         Multi(Polygon(CounterClockwise(0, 0, 10), {Clockwise(1, 1, 8)}) +
               Polygon(CounterClockwise(2, 2, 6), {Clockwise(3, 3, 4)}))},
        {"an open ring is closed",
         {SHPT_POLYGON, {{{0, 0}, {0, 1}, {1, 1}, {1, 0}}}},
         Polygon({{1, 0}, {1, 1}, {0, 1}, {0, 0}, {1, 0}})},
        {"null shape", {SHPT_NULL, {}}, ""},
        {"polygon without vertices", {SHPT_POLYGON, {{}}}, ""},
        {"multipatch", {SHPT_MULTIPATCH, {{{0, 0}, {0, 1}, {1, 1}}}}, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Kml(c.shape), WithCrLf(c.kml)) << c.what;
    }
}

TEST(GeometryKmlTest, PolygonWithAltitudeTurnsTheZValuesWithTheRing) {
    const TestShape shape{SHPT_POLYGONZ, {Clockwise(0, 0, 1)}, {1, 2, 3, 4, 1}};
    EXPECT_EQ(Kml(shape), WithCrLf("<Polygon>\n<altitudeMode>absolute</altitudeMode>\n"
                                   "<outerBoundaryIs>\n<LinearRing>\n<coordinates>\n" +
                                   Lines(CounterClockwise(0, 0, 1), {1, 4, 3, 2, 1}) +
                                   "</coordinates>\n</LinearRing>\n</outerBoundaryIs>\n"
                                   "</Polygon>\n"));
}

// A polygon's piece: its rings as Polygons and its outline parts as LineStrings in one
// MultiGeometry, the outline running as the turned ring is written (its lines last to first,
// each end to start); extruded, the walls stand along the outline only, the Polygon is the roof.
TEST(GeometryKmlTest, OutlinedPiecesDrawTheirOutlineAsLines) {
    const std::vector<int> starts = {0, 5, 7};
    const std::vector<double> x = {0, 0, 1, 1, 0, 0, 0, 0, 1};
    const std::vector<double> y = {0, 1, 1, 0, 0, 0, 1, 1, 1};
    const std::vector<double> heights(9, 10);
    ShapeArrays piece;
    piece.shapeType = SHPT_POLYGON;
    piece.partStarts = starts.data();
    piece.partCount = 3;
    piece.outlineFrom = 1;
    piece.x = x.data();
    piece.y = y.data();
    piece.vertexCount = 9;
    std::string flat;
    AppendGeometryKml(piece, {}, flat);
    const std::string line = "<LineString>\n<tessellate>1</tessellate>\n<coordinates>\n";
    EXPECT_EQ(flat,
              WithCrLf(Multi(Polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}) + line +
                             Lines({{1, 1}, {0, 1}}) + "</coordinates>\n</LineString>\n" + line +
                             Lines({{0, 1}, {0, 0}}) + "</coordinates>\n</LineString>\n")));
    piece.z = heights.data();
    piece.extruded = true;
    std::string extruded;
    AppendGeometryKml(piece, {}, extruded);
    const std::size_t wall = extruded.find("<LineString>");
    ASSERT_NE(wall, std::string::npos);
    EXPECT_EQ(extruded.find("<extrude>"), extruded.find("<extrude>", wall));
    EXPECT_NE(extruded.find("<altitudeMode>relativeToGround"), std::string::npos);
    EXPECT_LT(extruded.find("<altitudeMode>relativeToGround"), wall);
}

TEST(GeometryKmlTest, PartStartsOutsideTheVerticesAreClamped) {
    const std::vector<int> starts = {0, 5, 99};
    const std::vector<double> x = {1, 3};
    const std::vector<double> y = {2, 4};
    ShapeArrays shape{SHPT_ARC, starts.data(), 3, x.data(), y.data(), nullptr, 2};
    std::string out;
    AppendGeometryKml(shape, {}, out);
    // Three parts make a MultiGeometry even when only one of them has vertices left.
    EXPECT_EQ(out, WithCrLf(Multi("<LineString>\n<tessellate>1</tessellate>\n<coordinates>\n" +
                                  Lines({{1, 2}, {3, 4}}) + "</coordinates>\n</LineString>\n")));
}

TEST(RingGroupsTest, OrientationFromTheSignedArea) {
    const Vertices ring = Clockwise(1e7, 1e7, 1);
    std::vector<double> x;
    std::vector<double> y;
    for (const auto& [px, py] : ring) {
        x.push_back(px);
        y.push_back(py);
    }
    EXPECT_DOUBLE_EQ(TwiceSignedArea(x.data(), y.data(), {0, 5}), -2.0);
}

}  // namespace
