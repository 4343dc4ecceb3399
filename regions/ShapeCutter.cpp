#include "regions/ShapeCutter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <memory>
#include <new>
#include <utility>

#include "regions/RunTasks.h"
#include "regions/VertexArrays.h"
#include "shp/ShapeTypes.h"

namespace regions {

namespace {

struct Vertex {
    double v[3];  // x, y, z
    bool operator==(const Vertex& o) const {
        return v[0] == o.v[0] && v[1] == o.v[1] && v[2] == o.v[2];
    }
    bool operator<(const Vertex& o) const {
        return v[0] != o.v[0] ? v[0] < o.v[0] : v[1] != o.v[1] ? v[1] < o.v[1] : v[2] < o.v[2];
    }
};
// Leaves the elements a resize adds unwritten: the cut writes every vertex of a half or of a
// joined run in its place, on the workers, which then take the page faults too, where
// zeroing them first would take them all on one thread.
template <typename T>
struct UnwrittenAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = UnwrittenAllocator<U>;
    };
    UnwrittenAllocator() = default;
    template <typename U>
    explicit UnwrittenAllocator(const UnwrittenAllocator<U>& /*other*/) noexcept {}
    template <typename U>
    void construct(U* at) noexcept {
        ::new (static_cast<void*>(at)) U;
    }
    template <typename U, typename... Args>
    void construct(U* at, Args&&... args) {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
};
using Path = std::vector<Vertex, UnwrittenAllocator<Vertex>>;

struct Piece {
    std::vector<Path> rings;  // open: the closing vertex is added when the piece is written
    std::vector<Path> lines;  // the lines of a line shape, or the outline of a polygon's
    Path points;

    std::size_t Vertices() const {
        std::size_t n = points.size();
        for (const Path& ring : rings) {
            n += ring.size() + 1;
        }
        for (const Path& line : lines) {
            n += line.size();
        }
        return n;
    }
    bool Empty() const { return rings.empty() && lines.empty() && points.empty(); }
};

// Where the segment a-b crosses the line v[axis] == at, from its ends in one order so that
// the same segment gives the same point from either side.
Vertex Crossing(Vertex a, Vertex b, int axis, double at) {
    if (b < a) {
        std::swap(a, b);
    }
    if (a.v[axis] == at || b.v[axis] == at) {
        return a.v[axis] == at ? a : b;
    }
    const double t = (at - a.v[axis]) / (b.v[axis] - a.v[axis]);
    Vertex p{};
    for (int k = 0; k < 3; ++k) {
        p.v[k] = k == axis ? at : a.v[k] + t * (b.v[k] - a.v[k]);
    }
    return p;
}

void DropRepeats(Path& path, bool closed) {
    path.erase(std::unique(path.begin(), path.end()), path.end());
    while (closed && path.size() > 1 && path.front() == path.back()) {
        path.pop_back();
    }
}

double TwiceArea(const Path& ring) {
    double sum = 0;
    const Vertex& o = ring.front();
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        sum += (ring[j].v[0] - o.v[0]) * (ring[i].v[1] - o.v[1]) -
               (ring[i].v[0] - o.v[0]) * (ring[j].v[1] - o.v[1]);
    }
    return sum;
}

// A path this long or longer is cut in ranges on the workers, each range's output joined in
// order to what the whole path in one pass gives.
constexpr std::size_t kLongPath = std::size_t{1} << 16;

// The ranges [starts[r], starts[r + 1]) of a path of count vertices cut on workers threads.
std::vector<std::size_t> RangesOf(std::size_t count, unsigned workers) {
    const std::size_t ranges = count >= kLongPath ? std::max(1u, workers) : 1;
    std::vector<std::size_t> starts;
    for (std::size_t r = 0; r <= ranges; ++r) {
        starts.push_back(count * r / ranges);
    }
    return starts;
}

// Sutherland-Hodgman against one half-plane over vertices [from, to) of ring, for both
// halves at once: low keeps v[axis] <= at, high v[axis] >= at. Each vertex adds to the
// halves what it alone tells, so that ranges clipped apart join to the whole ring's halves.
// out(side, vertex) takes each vertex of each half in turn.
template <typename Out>
void ClipRange(const Path& ring, std::size_t from, std::size_t to, int axis, double at,
               const Out& out) {
    for (std::size_t i = from; i < to; ++i) {
        const Vertex& prev = ring[i == 0 ? ring.size() - 1 : i - 1];
        const Vertex& cur = ring[i];
        for (std::size_t side = 0; side < 2; ++side) {
            const auto inside = [&](const Vertex& p) {
                return side == 0 ? p.v[axis] <= at : p.v[axis] >= at;
            };
            if (inside(cur) != inside(prev)) {
                out(side, Crossing(prev, cur, axis, at));
            }
            if (inside(cur)) {
                out(side, cur);
            }
        }
    }
}

// The ring clipped to both half-planes; a ring reduced to no area is dropped.
void ClipRing(const Path& ring, int axis, double at, std::vector<Path>& low,
              std::vector<Path>& high, unsigned workers) {
    // Each range's vertices counted first, then written in their places: the halves are
    // allocated once, at their size.
    const std::vector<std::size_t> starts = RangesOf(ring.size(), workers);
    const std::size_t count = starts.size() - 1;
    std::vector<std::array<std::size_t, 2>> places(count + 1, {0, 0});
    RunTasks(count, workers, [&](std::size_t r) {
        std::array<std::size_t, 2>& n = places[r + 1];
        ClipRange(ring, starts[r], starts[r + 1], axis, at,
                  [&](std::size_t side, const Vertex&) { ++n[side]; });
    });
    for (std::size_t r = 0; r < count; ++r) {
        for (std::size_t side = 0; side < 2; ++side) {
            places[r + 1][side] += places[r][side];
        }
    }
    std::array<Path, 2> halves;
    for (std::size_t side = 0; side < 2; ++side) {
        halves[side].resize(places[count][side]);
    }
    RunTasks(count, workers, [&](std::size_t r) {
        std::array<std::size_t, 2> next = places[r];
        ClipRange(ring, starts[r], starts[r + 1], axis, at,
                  [&](std::size_t side, const Vertex& p) { halves[side][next[side]++] = p; });
    });
    std::vector<Path>* out[2] = {&low, &high};
    for (std::size_t side = 0; side < 2; ++side) {
        DropRepeats(halves[side], true);
        if (halves[side].size() >= 3 && TwiceArea(halves[side]) != 0) {
            out[side]->push_back(std::move(halves[side]));
        }
    }
}

// What splitting vertices [from, to) of a line gives each side: the run the first end closes
// (which continues the run open before from), the runs begun and ended in the range, and the
// run still open at to.
struct SplitRange {
    std::array<Path, 2> head;
    std::array<bool, 2> closed{false, false};  // whether head was closed in the range
    std::array<std::vector<Path>, 2> runs;
    std::array<Path, 2> open;
};

// A line split where it crosses v[axis] == at. A segment lying on the cut goes to the high
// side alone, so that it is drawn once.
void SplitLineRange(const Path& line, std::size_t from, std::size_t to, int axis, double at,
                    SplitRange& split) {
    std::array<Path, 2>& runs = split.open;
    // A range's first runs are most often most of it: room for all of it up front spares
    // their growth its copies (pages never written cost nothing).
    for (Path& run : runs) {
        run.reserve(to - from + 1);
    }
    const auto end = [&](std::size_t side) {
        if (!split.closed[side]) {
            split.head[side] = std::move(runs[side]);
            split.closed[side] = true;
        } else if (runs[side].size() >= 2) {
            split.runs[side].push_back(std::move(runs[side]));
        }
        runs[side].clear();
    };
    for (std::size_t i = from; i < to; ++i) {
        const Vertex& cur = line[i];
        const double c = cur.v[axis];
        if (i > 0) {
            const Vertex& prev = line[i - 1];
            const double p = prev.v[axis];
            if ((p < at && c > at) || (p > at && c < at)) {
                const Vertex x = Crossing(prev, cur, axis, at);
                const std::size_t side = p < at ? 0 : 1;
                runs[side].push_back(x);
                end(side);
                runs[1 - side].push_back(x);
            }
            if (p == at && c == at) {
                end(0);  // the segment along the cut is the high side's
            }
        }
        if (c <= at) {
            runs[0].push_back(cur);
        } else {
            end(0);
        }
        if (c >= at) {
            runs[1].push_back(cur);
        } else {
            end(1);
        }
    }
}

// Joins the runs that the ranges of a split line give one side, in order: a run that goes on
// past a range's end continues with the next range's head. Each joined run is allocated once,
// at its size, and copied into on up to workers threads; a run of one range is moved whole.
void JoinRuns(std::vector<SplitRange>& ranges, std::size_t side, std::vector<Path>& out,
              unsigned workers) {
    std::vector<std::vector<Path*>> joined;
    std::vector<Path*> carried;
    const auto emit = [&](std::vector<Path*>& parts) {
        std::size_t size = 0;
        for (const Path* part : parts) {
            size += part->size();
        }
        if (size >= 2) {
            joined.push_back(std::move(parts));
        }
        parts.clear();
    };
    for (SplitRange& range : ranges) {
        carried.push_back(range.closed[side] ? &range.head[side] : &range.open[side]);
        if (!range.closed[side]) {
            continue;
        }
        emit(carried);
        for (Path& run : range.runs[side]) {
            carried.push_back(&run);
            emit(carried);
        }
        carried.push_back(&range.open[side]);
    }
    emit(carried);
    struct Copy {
        Path* from;
        Path* to;
        std::size_t at;
    };
    std::vector<Copy> copies;
    const std::size_t first = out.size();
    out.resize(first + joined.size());
    for (std::size_t j = 0; j < joined.size(); ++j) {
        Path& to = out[first + j];
        if (joined[j].size() == 1) {
            to = std::move(*joined[j].front());
            continue;
        }
        std::size_t size = 0;
        for (Path* part : joined[j]) {
            copies.push_back({part, &to, size});
            size += part->size();
        }
        to.resize(size);
    }
    RunTasks(copies.size(), workers, [&](std::size_t c) {
        std::copy(copies[c].from->begin(), copies[c].from->end(),
                  copies[c].to->begin() + static_cast<std::ptrdiff_t>(copies[c].at));
    });
}

void SplitLine(const Path& line, int axis, double at, std::vector<Path>& low,
               std::vector<Path>& high, unsigned workers) {
    const std::vector<std::size_t> starts = RangesOf(line.size(), workers);
    std::vector<SplitRange> ranges(starts.size() - 1);
    RunTasks(ranges.size(), workers, [&](std::size_t r) {
        SplitLineRange(line, starts[r], starts[r + 1], axis, at, ranges[r]);
    });
    JoinRuns(ranges, 0, low, workers);
    JoinRuns(ranges, 1, high, workers);
}

void Split(const Piece& piece, int axis, double at, Piece& low, Piece& high, unsigned workers) {
    for (const Path& ring : piece.rings) {
        ClipRing(ring, axis, at, low.rings, high.rings, workers);
    }
    for (const Path& line : piece.lines) {
        if (line.size() == 1) {
            // A part of one vertex has no segment to split: it goes whole to one side, as a
            // point does.
            (line.front().v[axis] < at ? low : high).lines.push_back(line);
            continue;
        }
        SplitLine(line, axis, at, low.lines, high.lines, workers);
    }
    for (const Vertex& p : piece.points) {
        (p.v[axis] < at ? low : high).points.push_back(p);
    }
}

struct Cell {
    Piece piece;
    int level = 0;
    std::uint32_t column = 0;
    std::uint32_t row = 0;
};

class CCutter {
public:
    CCutter(const CutGrid& grid, bool polygon, bool altitude)
        : m_grid(grid), m_bPolygon(polygon), m_bAltitude(altitude) {}

    bool Final(const Cell& cell) const {
        return cell.level >= m_grid.deepest || cell.piece.Vertices() <= m_grid.limit;
    }

    // The cell's piece in its four quarters, in the order of the plan's quadrants.
    // Long paths are cut in ranges on up to workers threads, to the same quarters.
    void Quarter(Cell& cell, std::array<Cell, 4>& quarters, unsigned workers = 1) const {
        const double size = m_grid.side / std::ldexp(1.0, cell.level + 1);
        const double midX = m_grid.originX + (2.0 * cell.column + 1) * size;
        const double midY = m_grid.originY + (2.0 * cell.row + 1) * size;
        Piece west;
        Piece east;
        Split(cell.piece, 0, midX, west, east, workers);
        cell.piece = Piece();
        Split(west, 1, midY, quarters[0].piece, quarters[2].piece, workers);
        west = Piece();
        Split(east, 1, midY, quarters[1].piece, quarters[3].piece, workers);
        for (std::uint32_t q = 0; q < 4; ++q) {
            quarters[q].level = cell.level + 1;
            quarters[q].column = 2 * cell.column + (q & 1u);
            quarters[q].row = 2 * cell.row + (q >> 1);
        }
    }

    void Cut(Cell cell, std::vector<ShapePiece>& out) const {
        if (cell.piece.Empty()) {
            return;
        }
        if (Final(cell)) {
            Emit(cell, out);
            return;
        }
        std::array<Cell, 4> quarters;
        Quarter(cell, quarters);
        for (Cell& quarter : quarters) {
            Cut(std::move(quarter), out);
        }
    }

private:
    void Add(const Vertex& p, ShapePiece& out) const {
        out.x.push_back(p.v[0]);
        out.y.push_back(p.v[1]);
        if (m_bAltitude) {
            out.z.push_back(p.v[2]);
        }
    }

    void Emit(const Cell& cell, std::vector<ShapePiece>& pieces) const {
        const Piece& piece = cell.piece;
        ShapePiece out;
        out.level = cell.level;
        out.column = cell.column;
        out.row = cell.row;
        for (const Path& ring : piece.rings) {
            out.partStarts.push_back(static_cast<int>(out.x.size()));
            for (const Vertex& p : ring) {
                Add(p, out);
            }
            Add(ring.front(), out);
        }
        if (m_bPolygon) {
            out.outlineFrom = static_cast<int>(out.partStarts.size());
        }
        for (const Path& line : piece.lines) {
            out.partStarts.push_back(static_cast<int>(out.x.size()));
            for (const Vertex& p : line) {
                Add(p, out);
            }
        }
        for (const Vertex& p : piece.points) {
            Add(p, out);
        }
        pieces.push_back(std::move(out));
    }

    const CutGrid& m_grid;
    bool m_bPolygon;
    bool m_bAltitude;
};

// The cells of the first levels, each to be cut on its own: a cell's pieces follow those of
// the cells before it, as when the whole is cut depth first. Each level's cells are quartered
// on the workers, one task a cell, and each cell's long paths in ranges on its share of them,
// so that the first cuts through the whole shape run on every worker too.
std::vector<Cell> FirstCells(const CCutter& cutter, Cell whole, std::size_t wanted,
                             unsigned workers) {
    std::vector<Cell> cells;
    cells.push_back(std::move(whole));
    while (cells.size() < wanted) {
        std::vector<std::array<Cell, 4>> quarters(cells.size());
        std::vector<char> split(cells.size(), 0);
        const unsigned share = std::max<unsigned>(1, workers / static_cast<unsigned>(cells.size()));
        RunTasks(cells.size(), workers, [&](std::size_t c) {
            Cell& cell = cells[c];
            if (!cell.piece.Empty() && !cutter.Final(cell)) {
                cutter.Quarter(cell, quarters[c], share);
                split[c] = 1;
            }
        });
        if (std::find(split.begin(), split.end(), 1) == split.end()) {
            break;
        }
        std::vector<Cell> next;
        for (std::size_t c = 0; c < cells.size(); ++c) {
            if (split[c] == 0) {
                next.push_back(std::move(cells[c]));
                continue;
            }
            for (Cell& quarter : quarters[c]) {
                next.push_back(std::move(quarter));
            }
        }
        cells = std::move(next);
    }
    return cells;
}

Path PathOf(const fullkml::ShapeArrays& shape, int start, int end) {
    Path path;
    path.reserve(static_cast<std::size_t>(end - start));
    for (int i = start; i < end; ++i) {
        path.push_back({{shape.x[i], shape.y[i], shape.z != nullptr ? shape.z[i] : 0}});
    }
    return path;
}

}  // namespace

fullkml::ShapeArrays ShapePiece::Arrays(int shapeType) const {
    fullkml::ShapeArrays arrays = ViewOfVertices(shapeType, partStarts, x, y, z);
    arrays.outlineFrom = outlineFrom;
    return arrays;
}

std::vector<ShapePiece> CutShape(const fullkml::ShapeArrays& shape, const CutGrid& grid,
                                 unsigned workers) {
    std::vector<ShapePiece> pieces;
    const shp::ShapeFamily family = shp::FamilyOf(shape.shapeType);
    Piece whole;
    if (family == shp::ShapeFamily::MultiPoint) {
        whole.points = PathOf(shape, 0, shape.vertexCount);
    } else if (family == shp::ShapeFamily::Line || family == shp::ShapeFamily::Polygon) {
        for (int part = 0; part < shape.partCount; ++part) {
            const int start = shape.partStarts[part];
            const int end =
                part + 1 < shape.partCount ? shape.partStarts[part + 1] : shape.vertexCount;
            if (end <= start) {
                continue;
            }
            Path path = PathOf(shape, start, end);
            if (family == shp::ShapeFamily::Polygon) {
                // The ring's own boundary, drawn as lines where the cells cut the ring: closed,
                // as the ring is drawn, where the file leaves it open.
                whole.lines.push_back(path);
                if (!(path.front() == path.back())) {
                    whole.lines.back().push_back(path.front());
                }
                DropRepeats(path, true);
                if (path.size() >= 3 && TwiceArea(path) != 0) {
                    whole.rings.push_back(std::move(path));
                }
            } else {
                whole.lines.push_back(std::move(path));
            }
        }
    } else {
        return pieces;
    }
    const CCutter cutter(grid, family == shp::ShapeFamily::Polygon, shape.z != nullptr);
    Cell root;
    root.piece = std::move(whole);
    if (workers <= 1) {
        cutter.Cut(std::move(root), pieces);
        return pieces;
    }
    std::vector<Cell> cells =
        FirstCells(cutter, std::move(root), 4 * std::size_t{workers}, workers);
    std::vector<std::vector<ShapePiece>> cut(cells.size());
    RunTasks(cells.size(), workers,
             [&](std::size_t c) { cutter.Cut(std::move(cells[c]), cut[c]); });
    for (std::vector<ShapePiece>& some : cut) {
        std::move(some.begin(), some.end(), std::back_inserter(pieces));
    }
    return pieces;
}

std::vector<ShapePiece> CutPieceGroups(const fullkml::ShapeArrays& piece, const CutGrid& grid,
                                       int level, std::uint32_t column, std::uint32_t row) {
    Cell cell;
    cell.level = level;
    cell.column = column;
    cell.row = row;
    for (int part = 0; part < piece.partCount; ++part) {
        const int start = piece.partStarts[part];
        const int end = part + 1 < piece.partCount ? piece.partStarts[part + 1] : piece.vertexCount;
        if (end <= start) {
            continue;
        }
        Path path = PathOf(piece, start, end);
        if (part >= piece.outlineFrom) {
            cell.piece.lines.push_back(std::move(path));
            continue;
        }
        DropRepeats(path, true);  // written closed, held open
        if (path.size() >= 3) {
            cell.piece.rings.push_back(std::move(path));
        }
    }
    std::vector<ShapePiece> groups;
    CCutter(grid, true, piece.z != nullptr).Cut(std::move(cell), groups);
    return groups;
}

}  // namespace regions
