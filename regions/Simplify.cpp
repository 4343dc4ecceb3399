/*
 * Thins the vertices of a shape to a tolerance by choosing among them, never moving one.
 * SimplifyShape sends a multipoint to a grid, copies a shape without parts whole, and takes other
 * shapes part by part as a line, a ring or a cut ring. Those three set flags in a kept array, let
 * MarkBetween flag more between two fixed vertices, and have Collect turn the flags into indices
 * for CopyVertices. The ring versions then compare signed areas and fall back to keeping more when
 * the ring has collapsed or turned over.
 */
#include "regions/Simplify.h"

#include <shapefil.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "fullkml/RingGroups.h"
#include "regions/VertexArrays.h"
#include "shp/ShapeTypes.h"

namespace regions {

namespace {

// Squared distance of p from the segment a-b.
double SegmentDistance2(double px, double py, double ax, double ay, double bx, double by) {
    const double dx = bx - ax;
    const double dy = by - ay;
    const double length2 = dx * dx + dy * dy;
    // A zero-length segment, such as the chord from a ring's first vertex to its equal last one,
    // gives t = 0, so the distance is to the point a.
    double t = length2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / length2 : 0;
    // Past an end, the distance is to that end: for (0,0)-(10,0) and p = (13,4), t drops from 1.3
    // to 1 and the result is 9 + 16 = 25, not 16.
    t = std::clamp(t, 0.0, 1.0);
    const double ex = ax + t * dx - px;
    const double ey = ay + t * dy - py;
    return ex * ex + ey * ey;
}

// Marks the vertices strictly between first and last that Douglas-Peucker keeps.
void MarkBetween(const double* x, const double* y, int first, int last, double tolerance2,
                 std::vector<char>& kept) {
    // An explicit stack instead of recursion, so a long line cannot exhaust the call stack. The
    // order of the spans does not matter, as each is judged by its own ends alone.
    std::vector<std::pair<int, int>> stack{{first, last}};
    while (!stack.empty()) {
        const auto [a, b] = stack.back();
        stack.pop_back();
        double farthest = -1;
        int at = -1;
        for (int i = a + 1; i < b; ++i) {
            const double d = SegmentDistance2(x[i], y[i], x[a], y[a], x[b], y[b]);
            if (d > farthest) {
                farthest = d;
                at = i;
            }
        }
        // Strictly greater: a vertex exactly at the tolerance goes, and tolerance 0 still drops
        // vertices lying on the chord.
        if (at >= 0 && farthest > tolerance2) {
            kept[static_cast<std::size_t>(at)] = 1;
            stack.emplace_back(a, at);
            stack.emplace_back(at, b);
        }
    }
}

// The vertex between first and last farthest from their chord; -1 when there is none.
int FarthestBetween(const double* x, const double* y, int first, int last,
                    const std::vector<char>& kept) {
    double farthest = -1;
    int at = -1;
    for (int i = first + 1; i < last; ++i) {
        // Skipping kept vertices makes each call return a new one, so the loop in SimplifyRing
        // gains a corner on every pass.
        if (kept[static_cast<std::size_t>(i)] != 0) {
            continue;
        }
        const double d = SegmentDistance2(x[i], y[i], x[first], y[first], x[last], y[last]);
        if (d > farthest) {
            farthest = d;
            at = i;
        }
    }
    return at;
}

// The indices come out ascending, so vertices keep their order along the line and TwiceArea can
// pair neighbours.
void Collect(const std::vector<char>& kept, std::vector<int>& keep) {
    keep.clear();
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (kept[i] != 0) {
            keep.push_back(static_cast<int>(i));
        }
    }
}

// Shoelace sum without a closing step: keep must end with the ring's closing vertex. The clockwise
// square (0,0), (0,1), (1,1), (1,0), (0,0) gives 0 - 1 - 1 + 0 = -2.
double TwiceArea(const double* x, const double* y, const std::vector<int>& keep) {
    double sum = 0;
    for (std::size_t i = 0; i + 1 < keep.size(); ++i) {
        const int a = keep[i];
        const int b = keep[i + 1];
        sum += x[a] * y[b] - x[b] * y[a];
    }
    return sum;
}

void AllOf(int count, std::vector<int>& keep) {
    keep.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        keep[static_cast<std::size_t>(i)] = i;
    }
}

// The indices in keep count from the start of a part; offset moves them to the shape's arrays.
void CopyVertices(const fullkml::ShapeArrays& shape, const std::vector<int>& keep, int offset,
                  SimplifiedShape& out) {
    for (const int i : keep) {
        out.x.push_back(shape.x[offset + i]);
        out.y.push_back(shape.y[offset + i]);
        if (shape.z != nullptr) {
            out.z.push_back(shape.z[offset + i]);
        }
    }
}

// One point of a multipoint per cell of the tolerance's grid, the first in the record.
void ThinMultipoint(const fullkml::ShapeArrays& shape, double tolerance, SimplifiedShape& out) {
    std::set<std::pair<long long, long long>> cells;
    std::vector<int> keep;
    for (int i = 0; i < shape.vertexCount; ++i) {
        // Floor, not truncation, keeps cells equally wide across zero: at tolerance 10, x = -3
        // falls in cell -1 and x = 3 in cell 0, where truncation would put both in 0.
        const auto cell = std::pair{static_cast<long long>(std::floor(shape.x[i] / tolerance)),
                                    static_cast<long long>(std::floor(shape.y[i] / tolerance))};
        if (tolerance <= 0 || cells.insert(cell).second) {
            keep.push_back(i);
        }
    }
    CopyVertices(shape, keep, 0, out);
}

}  // namespace

fullkml::ShapeArrays SimplifiedShape::Arrays() const {
    fullkml::ShapeArrays arrays = ViewOfVertices(shapeType, partStarts, x, y, z);
    arrays.outlineFrom = outlineFrom;
    return arrays;
}

void SimplifyLine(const double* x, const double* y, int count, double tolerance,
                  std::vector<int>& keep) {
    // Also covers an empty line, for which front() and back() below would be undefined.
    if (count <= 2) {
        AllOf(count, keep);
        return;
    }
    std::vector<char> kept(static_cast<std::size_t>(count), 0);
    kept.front() = kept.back() = 1;
    MarkBetween(x, y, 0, count - 1, tolerance * tolerance, kept);
    Collect(kept, keep);
}

void SimplifyRing(const double* x, const double* y, int count, double tolerance,
                  std::vector<int>& keep) {
    if (count <= 4) {
        AllOf(count, keep);
        return;
    }
    // Split at the vertex farthest from the first, so that neither half is degenerate.
    std::vector<char> kept(static_cast<std::size_t>(count), 0);
    kept.front() = kept.back() = 1;
    double farthest = -1;
    int split = 1;
    for (int i = 1; i < count - 1; ++i) {
        const double dx = x[i] - x[0];
        const double dy = y[i] - y[0];
        if (dx * dx + dy * dy > farthest) {
            farthest = dx * dx + dy * dy;
            split = i;
        }
    }
    kept[static_cast<std::size_t>(split)] = 1;
    const double tolerance2 = tolerance * tolerance;
    MarkBetween(x, y, 0, split, tolerance2, kept);
    MarkBetween(x, y, split, count - 1, tolerance2, kept);
    Collect(kept, keep);
    // keep already holds 0, split and the closing vertex, so one more makes the 4. The second half
    // is searched only when the first has no vertex left, as when split is 1.
    while (keep.size() < 4) {
        // A triangle at least: the corner farthest from the chord of either half.
        int corner = FarthestBetween(x, y, 0, split, kept);
        if (corner < 0) {
            corner = FarthestBetween(x, y, split, count - 1, kept);
        }
        if (corner < 0) {
            break;
        }
        kept[static_cast<std::size_t>(corner)] = 1;
        Collect(kept, keep);
    }
    const double original = fullkml::TwiceSignedArea(x, y, fullkml::RingSpan{0, count});
    const double simplified = TwiceArea(x, y, keep);
    // Zero area or a changed sign means the dropped vertices flattened or flipped the ring, so all
    // of them come back.
    if (keep.size() < 4 || simplified == 0 || (simplified > 0) != (original > 0)) {
        AllOf(count, keep);
    }
}

void SimplifyCutRing(const double* x, const double* y, int count, double tolerance,
                     const CellEdges& cell, std::vector<int>& keep) {
    if (count <= 4) {
        AllOf(count, keep);
        return;
    }
    std::vector<char> kept(static_cast<std::size_t>(count), 0);
    kept.front() = kept.back() = 1;
    for (int i = 0; i < count; ++i) {
        // Compared exactly, so the cell's edges must be the very doubles the cut vertices carry;
        // one differing in the last bit would leave its vertices free to go.
        if (x[i] == cell.west || x[i] == cell.east || y[i] == cell.south || y[i] == cell.north) {
            kept[static_cast<std::size_t>(i)] = 1;
        }
    }
    const double tolerance2 = tolerance * tolerance;
    for (int a = 0; a < count - 1;) {
        int b = a + 1;
        // Stops at the latest on the closing vertex, which is always flagged. With 0, 2 and 5
        // flagged, the runs are 0-2 and 2-5.
        while (kept[static_cast<std::size_t>(b)] == 0) {
            ++b;
        }
        MarkBetween(x, y, a, b, tolerance2, kept);
        a = b;
    }
    Collect(kept, keep);
    const double original = fullkml::TwiceSignedArea(x, y, fullkml::RingSpan{0, count});
    const double simplified = TwiceArea(x, y, keep);
    if (keep.size() < 4 || simplified == 0 || (simplified > 0) != (original > 0)) {
        // SimplifyRing starts over with its own split vertex and minimum of corners, and
        // overwrites keep.
        SimplifyRing(x, y, count, tolerance, keep);
    }
}

void SimplifyShape(const fullkml::ShapeArrays& shape, double tolerance, SimplifiedShape& out,
                   const CellEdges* cell) {
    out.shapeType = shape.shapeType;
    out.outlineFrom = shape.outlineFrom;
    // out may hold an earlier shape; clearing it lets a caller reuse one object and its capacity
    // for many shapes.
    out.partStarts.clear();
    out.x.clear();
    out.y.clear();
    out.z.clear();
    if (shp::FamilyOf(shape.shapeType) == shp::ShapeFamily::MultiPoint) {
        ThinMultipoint(shape, tolerance, out);
        return;
    }
    if (shape.partCount == 0) {
        std::vector<int> all;
        AllOf(shape.vertexCount, all);
        CopyVertices(shape, all, 0, out);
        return;
    }
    const bool rings = shp::FamilyOf(shape.shapeType) == shp::ShapeFamily::Polygon;
    std::vector<int> keep;
    for (int part = 0; part < shape.partCount; ++part) {
        const int start = shape.partStarts[part];
        // The last part runs to the end of the vertices: starts 0 and 5 with 9 vertices give
        // counts 5 and 4.
        const int end = part + 1 < shape.partCount ? shape.partStarts[part + 1] : shape.vertexCount;
        const int count = end - start;
        // Taken before the part's vertices are copied, so it is where they will begin. Every part
        // adds one start, even an empty one, so part numbers and outlineFrom stay valid in out.
        out.partStarts.push_back(out.VertexCount());
        // A piece's outline is simplified as the lines it is.
        if (rings && cell != nullptr && part < shape.outlineFrom) {
            SimplifyCutRing(shape.x + start, shape.y + start, count, tolerance, *cell, keep);
        } else if (rings && (shape.outlineFrom < 0 || part < shape.outlineFrom)) {
            // A negative outlineFrom means no outline, so every part of the polygon is a ring;
            // such a polygon comes here even when a cell is given.
            SimplifyRing(shape.x + start, shape.y + start, count, tolerance, keep);
        } else {
            SimplifyLine(shape.x + start, shape.y + start, count, tolerance, keep);
        }
        CopyVertices(shape, keep, start, out);
    }
}

}  // namespace regions
