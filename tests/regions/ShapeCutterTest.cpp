// Shapes cut along a grid of 2 x 2 cells over [0, 4] x [0, 4]: the pieces cover the shape
// exactly, each lies in its cell, and neighbours meet at the same points.

#include "regions/ShapeCutter.h"
#include "regions/VertexArrays.h"

#include <gtest/gtest.h>
#include <shapefil.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

namespace {

using regions::CutGrid;
using regions::CutShape;
using regions::ShapePiece;

constexpr CutGrid kGrid{0, 0, 4, 1, 1};

struct Input {
    std::vector<int> partStarts;
    std::vector<double> x;
    std::vector<double> y;

    void Add(const std::vector<std::pair<double, double>>& part) {
        partStarts.push_back(static_cast<int>(x.size()));
        for (const auto& [px, py] : part) {
            x.push_back(px);
            y.push_back(py);
        }
    }
    fullkml::ShapeArrays Arrays(int shapeType) const {
        return regions::ViewOfVertices(shapeType, partStarts, x, y, {});
    }
};

std::pair<int, int> PartRange(const ShapePiece& piece, int part) {
    const int end = part + 1 < static_cast<int>(piece.partStarts.size())
                        ? piece.partStarts[static_cast<std::size_t>(part) + 1]
                        : static_cast<int>(piece.x.size());
    return {piece.partStarts[static_cast<std::size_t>(part)], end};
}

double TwiceArea(const ShapePiece& piece, int part) {
    const auto [start, end] = PartRange(piece, part);
    double sum = 0;
    for (int i = start; i + 1 < end; ++i) {
        sum += piece.x[i] * piece.y[i + 1] - piece.x[i + 1] * piece.y[i];
    }
    return sum;
}

double Length(const ShapePiece& piece, int part) {
    const auto [start, end] = PartRange(piece, part);
    double length = 0;
    for (int i = start; i + 1 < end; ++i) {
        length += std::hypot(piece.x[i + 1] - piece.x[i], piece.y[i + 1] - piece.y[i]);
    }
    return length;
}

// Every vertex in the piece's cell; those not of the source on the cut lines x = 2 or y = 2.
void ExpectInCell(const ShapePiece& piece, const Input& source) {
    std::set<std::pair<double, double>> vertices;
    for (std::size_t i = 0; i < source.x.size(); ++i) {
        vertices.insert({source.x[i], source.y[i]});
    }
    const double west = 2.0 * piece.column;
    const double south = 2.0 * piece.row;
    for (std::size_t i = 0; i < piece.x.size(); ++i) {
        EXPECT_GE(piece.x[i], west);
        EXPECT_LE(piece.x[i], west + 2);
        EXPECT_GE(piece.y[i], south);
        EXPECT_LE(piece.y[i], south + 2);
        if (vertices.count({piece.x[i], piece.y[i]}) == 0) {
            EXPECT_TRUE(piece.x[i] == 2 || piece.y[i] == 2) << piece.x[i] << "," << piece.y[i];
        }
    }
}

// A C-shaped (concave) outer ring, clockwise, around a hole across the cut x = 2: the rings'
// pieces add up to the polygon's area, keep their orientation, and the outline pieces add up
// to the rings' perimeter, ending where the rings cross the cuts.
TEST(ShapeCutter, ConcaveRingWithAHoleIsClippedToEachCell) {
    Input polygon;
    polygon.Add({{0.5, 0.5},
                 {0.5, 3.5},
                 {3.5, 3.5},
                 {3.5, 2.5},
                 {1.5, 2.5},
                 {1.5, 1.5},
                 {3.5, 1.5},
                 {3.5, 0.5},
                 {0.5, 0.5}});
    polygon.Add({{1.0, 0.8}, {3.0, 0.8}, {3.0, 1.2}, {1.0, 1.2}, {1.0, 0.8}});  // the hole
    const double area = -(9 - 2 - 0.8);  // clockwise: negative
    const double perimeter = 16 + 4.8;
    const std::vector<ShapePiece> pieces = CutShape(polygon.Arrays(SHPT_POLYGON), kGrid);
    ASSERT_EQ(pieces.size(), 4u);
    double areas = 0;
    double outline = 0;
    std::set<std::pair<double, double>> ends;
    for (const ShapePiece& piece : pieces) {
        SCOPED_TRACE(std::to_string(piece.column) + "," + std::to_string(piece.row));
        EXPECT_EQ(piece.level, 1);
        ExpectInCell(piece, polygon);
        ASSERT_GE(piece.outlineFrom, 1);
        for (int ring = 0; ring < piece.outlineFrom; ++ring) {
            const auto [start, end] = PartRange(piece, ring);
            EXPECT_GE(end - start, 4);
            EXPECT_EQ(piece.x[start], piece.x[end - 1]);  // closed
            EXPECT_EQ(piece.y[start], piece.y[end - 1]);
            areas += TwiceArea(piece, ring) / 2;
        }
        for (int line = piece.outlineFrom; line < static_cast<int>(piece.partStarts.size());
             ++line) {
            outline += Length(piece, line);
            const auto [start, end] = PartRange(piece, line);
            for (const int at : {start, end - 1}) {
                if (piece.x[at] == 2 || piece.y[at] == 2) {
                    ends.insert({piece.x[at], piece.y[at]});
                }
            }
        }
    }
    EXPECT_NEAR(areas, area, 1e-12);
    EXPECT_NEAR(outline, perimeter, 1e-12);
    // The rings cross the cuts at (2, 0.5), (2, 0.8), (2, 1.2), (2, 1.5), (2, 2.5), (2, 3.5),
    // (0.5, 2) and (1.5, 2); each outline piece that ends there meets its neighbour.
    EXPECT_EQ(ends,
              (std::set<std::pair<double, double>>{
                  {2, 0.5}, {2, 0.8}, {2, 1.2}, {2, 1.5}, {2, 2.5}, {2, 3.5}, {0.5, 2}, {1.5, 2}}));
}

// A ring the file leaves open is drawn closed: its outline pieces take in the closing edge.
TEST(ShapeCutter, AnOpenRingsOutlineIsClosed) {
    Input polygon;
    polygon.Add({{0.5, 0.5}, {0.5, 3.5}, {3.5, 3.5}, {3.5, 0.5}});
    double outline = 0;
    std::set<std::pair<double, double>> vertices;
    for (const ShapePiece& piece : CutShape(polygon.Arrays(SHPT_POLYGON), kGrid)) {
        for (int line = piece.outlineFrom; line < static_cast<int>(piece.partStarts.size());
             ++line) {
            outline += Length(piece, line);
        }
        for (std::size_t i = 0; i < piece.x.size(); ++i) {
            vertices.insert({piece.x[i], piece.y[i]});
        }
    }
    EXPECT_NEAR(outline, 12, 1e-12);
    EXPECT_TRUE(vertices.count({2, 0.5})) << "the closing edge crosses the cut x = 2";
}

struct LineCase {
    const char* name;
    std::vector<std::pair<double, double>> line;
    // Of each cell that gets a piece (column, row), the piece's vertices.
    std::vector<std::pair<std::pair<int, int>, std::vector<std::pair<double, double>>>> pieces;
};

// Lines split where they cross the cuts; through the corner of four cells, a line touches
// two of them only; a vertex on a cut ends one piece and starts the next with no point
// added; a segment along a cut goes to one side only; a part of one vertex is kept, in one
// cell; and a line read backwards meets the cuts at the very same points.
TEST(ShapeCutter, LinesAreSplitAtTheCellEdges) {
    const std::vector<LineCase> cases = {
        {"across the cut",
         {{1, 1}, {3, 1.5}},
         {{{0, 0}, {{1, 1}, {2, 1.25}}}, {{1, 0}, {{2, 1.25}, {3, 1.5}}}}},
        {"through the corner",
         {{1, 1}, {3, 3}},
         {{{0, 0}, {{1, 1}, {2, 2}}}, {{1, 1}, {{2, 2}, {3, 3}}}}},
        {"a vertex on the cut",
         {{1, 1}, {2, 1}, {3, 1.5}},
         {{{0, 0}, {{1, 1}, {2, 1}}}, {{1, 0}, {{2, 1}, {3, 1.5}}}}},
        {"along the cut",
         {{1, 0.5}, {2, 0.5}, {2, 1.5}, {1, 1.5}},
         {{{0, 0}, {{1, 0.5}, {2, 0.5}}},
          {{1, 0}, {{2, 0.5}, {2, 1.5}}},
          {{0, 0}, {{2, 1.5}, {1, 1.5}}}}},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        Input line;
        line.Add(c.line);
        const std::vector<ShapePiece> pieces = CutShape(line.Arrays(SHPT_ARC), kGrid);
        std::vector<std::pair<std::pair<int, int>, std::vector<std::pair<double, double>>>> got;
        for (const ShapePiece& piece : pieces) {
            EXPECT_EQ(piece.outlineFrom, -1);
            ExpectInCell(piece, line);
            for (int part = 0; part < static_cast<int>(piece.partStarts.size()); ++part) {
                const auto [start, end] = PartRange(piece, part);
                std::vector<std::pair<double, double>> vertices;
                for (int i = start; i < end; ++i) {
                    vertices.emplace_back(piece.x[i], piece.y[i]);
                }
                got.push_back({{piece.column, piece.row}, vertices});
            }
        }
        auto expected = c.pieces;
        std::sort(expected.begin(), expected.end());
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, expected);
    }
    // A line's second part of one vertex, off the cut and on it, lands in one cell.
    for (const double x : {3.0, 2.0}) {
        Input parts;
        parts.Add({{1, 1}, {1, 3}});
        parts.Add({{x, 1}});
        std::vector<std::pair<double, double>> alone;
        for (const ShapePiece& piece : CutShape(parts.Arrays(SHPT_ARC), kGrid)) {
            ExpectInCell(piece, parts);
            for (int part = 0; part < static_cast<int>(piece.partStarts.size()); ++part) {
                const auto [start, end] = PartRange(piece, part);
                if (end - start == 1) {
                    alone.emplace_back(piece.x[start], piece.y[start]);
                    EXPECT_EQ(piece.column, 1u);
                }
            }
        }
        EXPECT_EQ(alone, (std::vector<std::pair<double, double>>{{x, 1}}));
    }
    // An awkward slope: the crossing of the segment is the same bits read either way.
    Input forward;
    forward.Add({{0.1, 0.3}, {3.7, 1.9}});
    Input backward;
    backward.Add({{3.7, 1.9}, {0.1, 0.3}});
    const std::vector<ShapePiece> a = CutShape(forward.Arrays(SHPT_ARC), kGrid);
    const std::vector<ShapePiece> b = CutShape(backward.Arrays(SHPT_ARC), kGrid);
    ASSERT_EQ(a.size(), 2u);
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(a[0].y.back(), b[0].y.front());
    EXPECT_EQ(a[1].y.front(), b[1].y.back());
    EXPECT_EQ(a[0].y.back(), a[1].y.front());
}

// A piece at or below the limit, or at the deepest level, is not cut further.
TEST(ShapeCutter, CutsOnlyWhatIsAboveTheLimit) {
    Input line;
    line.Add({{0.5, 0.5}, {3.5, 0.7}, {3.5, 3.5}});
    EXPECT_EQ(CutShape(line.Arrays(SHPT_ARC), CutGrid{0, 0, 4, 1, 3}).size(), 1u);
    EXPECT_EQ(CutShape(line.Arrays(SHPT_ARC), CutGrid{0, 0, 4, 0, 1}).size(), 1u);
    const std::vector<ShapePiece> deep = CutShape(line.Arrays(SHPT_ARC), CutGrid{0, 0, 4, 3, 1});
    EXPECT_GT(deep.size(), 2u);
    for (const ShapePiece& piece : deep) {
        EXPECT_TRUE(piece.x.size() <= 1 || piece.level == 3) << piece.level;
    }
}

}  // namespace

// Paths long enough to be cut in ranges on the workers: a zigzag of 80,001 vertices across
// the whole grid, with vertices on the cuts and segments along them, as a line and as the
// top of a polygon's ring, cut to the same pieces whatever the workers.
TEST(ShapeCutter, LongPathsCutOnWorkersGiveTheSamePieces) {
    constexpr int kSteps = 80000;
    constexpr double kHeights[] = {1.0, 3.0, 2.0, 2.0, 0.5};
    std::vector<std::pair<double, double>> zigzag;
    for (int i = 0; i <= kSteps; ++i) {
        zigzag.emplace_back(4.0 * i / kSteps, kHeights[i % 5]);
    }
    Input line;
    line.Add(zigzag);
    Input polygon;
    std::vector<std::pair<double, double>> ring(zigzag.rbegin(), zigzag.rend());
    ring.emplace_back(0.0, 0.1);
    ring.emplace_back(4.0, 0.1);
    ring.push_back(ring.front());
    polygon.Add(ring);
    constexpr CutGrid kDeep{0, 0, 4, 3, 1000};
    for (const auto& [input, type] :
         {std::pair{&line, SHPT_ARC}, std::pair{&polygon, SHPT_POLYGON}}) {
        const std::vector<ShapePiece> alone = CutShape(input->Arrays(type), kDeep, 1);
        ASSERT_GT(alone.size(), 4u);
        for (const unsigned workers : {2u, 3u, 8u}) {
            const std::vector<ShapePiece> shared = CutShape(input->Arrays(type), kDeep, workers);
            ASSERT_EQ(shared.size(), alone.size()) << type << " on " << workers;
            for (std::size_t p = 0; p < alone.size(); ++p) {
                EXPECT_EQ(shared[p].level, alone[p].level);
                EXPECT_EQ(shared[p].column, alone[p].column);
                EXPECT_EQ(shared[p].row, alone[p].row);
                EXPECT_EQ(shared[p].partStarts, alone[p].partStarts) << type << " piece " << p;
                EXPECT_EQ(shared[p].x, alone[p].x) << type << " piece " << p;
                EXPECT_EQ(shared[p].y, alone[p].y) << type << " piece " << p;
                EXPECT_EQ(shared[p].outlineFrom, alone[p].outlineFrom);
            }
        }
    }
}
