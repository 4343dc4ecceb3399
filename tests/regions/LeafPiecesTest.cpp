// A leaf's text of a large piece of a cut polygon: written in groups, each group's fill then its
// outline lines, whose text repeats the fill's within deflate's window; the groups draw the
// same fill and the same outline as the piece.

#include "regions/LeafPieces.h"

#include <gtest/gtest.h>
#include <shapefil.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "fuzz/RegionWalker.h"
#include "regions/ShapeCutter.h"
#include "regions/VertexArrays.h"

namespace {

constexpr std::size_t kWindow = 32768;

struct Element {
    bool ring;
    std::size_t at;  // where its coordinates text starts
    std::vector<std::string> tuples;
};

// The rings and lines of the KML text, in order.
std::vector<Element> ElementsOf(const std::string& kml) {
    std::vector<Element> elements;
    const std::string open = "<coordinates>\r\n";
    for (std::size_t at = kml.find(open); at != std::string::npos; at = kml.find(open, at)) {
        at += open.size();
        const std::size_t end = kml.find("</coordinates>", at);
        const std::size_t ring = kml.rfind("<LinearRing>", at);
        const std::size_t line = kml.rfind("<LineString>", at);
        Element element{
            ring != std::string::npos && (line == std::string::npos || ring > line), at, {}};
        for (std::size_t from = at; from < end;) {
            const std::size_t eol = kml.find("\r\n", from);
            element.tuples.push_back(kml.substr(from, eol - from));
            from = eol + 2;
        }
        elements.push_back(std::move(element));
    }
    return elements;
}

struct Drawn {
    double twiceArea = 0;  // of the rings, outer ones counter-clockwise
    double outline = 0;    // length of the lines
    std::size_t rings = 0;
};

Drawn Measure(const std::vector<Element>& elements) {
    Drawn drawn;
    for (const Element& element : elements) {
        std::vector<double> x, y;
        for (const std::string& tuple : element.tuples) {
            double lon = 0, lat = 0;
            regiontest::ParseTuple(tuple, lon, lat);
            x.push_back(lon);
            y.push_back(lat);
        }
        for (std::size_t i = 0; i + 1 < x.size(); ++i) {
            if (element.ring) {
                drawn.twiceArea += x[i] * y[i + 1] - x[i + 1] * y[i];
            } else {
                drawn.outline += std::hypot(x[i + 1] - x[i], y[i + 1] - y[i]);
            }
        }
        drawn.rings += element.ring ? 1 : 0;
    }
    return drawn;
}

// A jagged clockwise ring around a hole, cut on a grid of 2 x 2 cells over [0, 4] x [0, 4];
// its largest piece in a leaf.
TEST(LeafPieces, LargePieceIsWrittenInGroupsWhoseOutlineRepeatsTheirFill) {
    std::vector<int> partStarts{0};
    std::vector<double> x, y;
    constexpr int kRing = 12000;
    for (int v = 0; v <= kRing; ++v) {
        const double a = -(v % kRing) * 2 * 3.14159265358979 / kRing;
        const double r = 1.5 + 0.2 * std::sin(a * 17) + 0.01 * ((v * 7919) % 13);
        x.push_back(2.1 + r * std::cos(a));
        y.push_back(1.9 + r * std::sin(a));
    }
    partStarts.push_back(static_cast<int>(x.size()));
    for (int v = 0; v <= 400; ++v) {
        const double a = (v % 400) * 2 * 3.14159265358979 / 400;
        x.push_back(1.5 + 0.3 * std::cos(a));
        y.push_back(1.5 + 0.3 * std::sin(a));
    }
    const fullkml::ShapeArrays polygon =
        regions::ViewOfVertices(SHPT_POLYGON, partStarts, x, y, {});
    const std::vector<regions::ShapePiece> pieces = regions::CutShape(polygon, {0, 0, 4, 1, 1});
    ASSERT_FALSE(pieces.empty());
    const regions::ShapePiece& piece =
        *std::max_element(pieces.begin(), pieces.end(),
                          [](const auto& a, const auto& b) { return a.x.size() < b.x.size(); });
    regions::SpilledShape shape;
    shape.shapeType = SHPT_POLYGON;
    shape.cutLevel = piece.level;
    shape.cutColumn = piece.column;
    shape.cutRow = piece.row;
    regions::TilePlan plan;
    plan.side = 4;
    const regions::RegionLimits limits;
    ASSERT_GT(piece.x.size(), 2 * limits.groupVertices);

    std::string whole;
    fullkml::AppendGeometryKml(piece.Arrays(SHPT_POLYGON), fullkml::CoordinateFormat{}, whole);
    std::string grouped;
    regions::AppendLeafGeometryKml(shape, piece.Arrays(SHPT_POLYGON), plan, limits,
                                   fullkml::CoordinateFormat{}, grouped);
    const std::vector<Element> elements = ElementsOf(grouped);
    const Drawn before = Measure(ElementsOf(whole));
    const Drawn after = Measure(elements);
    EXPECT_GT(after.rings, 2 * before.rings);
    EXPECT_NEAR(after.twiceArea, before.twiceArea, 1e-9 * std::fabs(before.twiceArea));
    EXPECT_NEAR(after.outline, before.outline, 1e-9 * before.outline);
    // Each two neighbouring tuples of an outline line were written, in that order, in the
    // window before them.
    for (const Element& line : elements) {
        if (line.ring) {
            continue;
        }
        std::size_t at = line.at;
        for (std::size_t i = 0; i + 1 < line.tuples.size(); ++i) {
            const std::string pair = line.tuples[i] + "\r\n" + line.tuples[i + 1] + "\r\n";
            const std::size_t from = at > kWindow ? at - kWindow : 0;
            EXPECT_NE(grouped.substr(from, at - from).find(pair), std::string::npos)
                << pair << " at " << at;
            at += line.tuples[i].size() + 2;
        }
    }
}

}  // namespace
