#include "regions/TileDocument.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <bitset>
#include <charconv>
#include <cmath>

#include "fullkml/FullRecordFormatter.h"
#include "fullkml/GeometryKml.h"
#include "regions/LeafPieces.h"
#include "regions/RunTasks.h"
#include "regions/ShapeSpill.h"
#include "regions/Simplify.h"

namespace regions {

namespace {

// Estimated bytes of one coordinate line, for the byte budget of a thinned tile.
constexpr std::size_t kBytesPerVertex = 40;
// Shapes tried after the budget first refused one, before the tile is taken as full.
constexpr std::size_t kRefusalsBeforeFull = 256;
// Times an inner tile is simplified again, each at twice the tolerance, to hold all the
// pieces of cut shapes in it: up to 16 times its pixel.
constexpr int kMostCoarsening = 5;
// A tile that holds pieces of a cut shape may take this many times the budget of vertices and
// bytes before it is simplified again: a shape dense enough to be cut would otherwise show
// coarsest at the widest views, where a view loads the fewest tiles.
constexpr std::size_t kPieceBudgetFactor = 4;

void AppendNumber(double value, std::string& out) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    out.append(text, result.ptr);
}

void AppendRegion(const Tile& tile, double minLod, double maxLod, std::string& out) {
    out.append("<Region>\r\n<LatLonAltBox>\r\n<north>");
    AppendNumber(tile.box.north, out);
    out.append("</north>\r\n<south>");
    AppendNumber(tile.box.south, out);
    out.append("</south>\r\n<east>");
    AppendNumber(tile.box.east, out);
    out.append("</east>\r\n<west>");
    AppendNumber(tile.box.west, out);
    out.append("</west>\r\n</LatLonAltBox>\r\n<Lod>\r\n<minLodPixels>");
    AppendNumber(minLod, out);
    out.append("</minLodPixels>\r\n<maxLodPixels>");
    AppendNumber(maxLod, out);
    out.append("</maxLodPixels>\r\n</Lod>\r\n</Region>\r\n");
}

void AppendNetworkLink(const TileNames& names, const Tile& from, const Tile& to,
                       const std::string& entry, double maxLod, std::string& out) {
    out.append("<NetworkLink>\r\n");
    AppendRegion(to, to.minLodPixels, maxLod, out);
    out.append("<Link>\r\n<href>").append(names.Href(from, entry));
    out.append("</href>\r\n<viewRefreshMode>onRegion</viewRefreshMode>\r\n</Link>\r\n");
    out.append("</NetworkLink>\r\n");
}

// An extruded shape stands at its height above the ground in place of its altitudes, as in
// the native document. leaf: the sources of a leaf's exact text, else null.
void AppendPlacemark(const SpilledShape& shape, fullkml::ShapeArrays geometry,
                     fullkml::CoordinateFormat format, std::string& out,
                     const TileSources* leaf = nullptr) {
    out.append(shape.head);
    std::vector<double> heights;
    if (shape.extruded) {
        heights.assign(static_cast<std::size_t>(geometry.vertexCount), shape.height);
        geometry.z = heights.data();
        geometry.extruded = true;
    }
    if (leaf != nullptr) {
        AppendLeafGeometryKml(shape, geometry, leaf->plan, leaf->limits, format, out);
    } else {
        fullkml::AppendGeometryKml(geometry, format, out);
    }
    fullkml::CFullRecordFormatter::AppendPlacemarkTail(out);
}

bool ReadShape(const TileSources& sources, std::uint32_t entry, std::string& bytes,
               SpilledShape& shape) {
    const ShapeEntry& e = sources.entries[entry];
    if (!sources.mapped.empty()) {
        return e.offset + e.length <= sources.mapped.size() &&
               ParseSpilledShape(sources.mapped.substr(e.offset, e.length), shape);
    }
    return ReadSpill(sources.spill, e.offset, e.length, bytes) && ParseSpilledShape(bytes, shape);
}

// Shapes read this many ahead are fetched into the cache first: a tile's shapes lie
// scattered over the spill, and reading small ones waits on memory more than it parses.
constexpr std::size_t kFetchAhead = 8;

// Asks for the entry of shapes[at + 2 * kFetchAhead] and the record of shapes[at + kFetchAhead].
// Inlined: GCC takes a function of prefetches alone for one without effects and drops its calls.
[[gnu::always_inline]] inline void FetchAhead(const TileSources& sources,
                                              const std::vector<std::uint32_t>& shapes,
                                              std::size_t at) {
    if (at + 2 * kFetchAhead < shapes.size()) {
        __builtin_prefetch(&sources.entries[shapes[at + 2 * kFetchAhead]]);
    }
    if (at + kFetchAhead < shapes.size() && !sources.mapped.empty()) {
        const ShapeEntry& e = sources.entries[shapes[at + kFetchAhead]];
        if (e.offset < sources.mapped.size()) {
            constexpr std::size_t kLine = 64;
            const std::size_t length =
                std::min<std::uint64_t>({e.length, sources.mapped.size() - e.offset, 4 * kLine});
            for (std::size_t line = 0; line < length; line += kLine) {
                __builtin_prefetch(sources.mapped.data() + e.offset + line);
            }
        }
    }
}

// The shapes in record order (a cut shape's pieces together in the order they were cut), as
// they are.
bool AppendExact(const TileSources& sources, std::vector<std::uint32_t> shapes, std::string& out,
                 std::uint64_t& vertices) {
    std::sort(shapes.begin(), shapes.end(), [&](std::uint32_t a, std::uint32_t b) {
        const std::int32_t ia = sources.entries[a].index;
        const std::int32_t ib = sources.entries[b].index;
        return ia != ib ? ia < ib : a < b;
    });
    std::string bytes;
    SpilledShape shape;
    for (std::size_t at = 0; at < shapes.size(); ++at) {
        const std::uint32_t entry = shapes[at];
        FetchAhead(sources, shapes, at);
        if (!ReadShape(sources, entry, bytes, shape)) {
            return false;
        }
        AppendPlacemark(shape, shape.Arrays(), sources.document.Options().coordinates, out,
                        &sources);
        vertices += shape.x.size();
    }
    return true;
}

// The grids of thinning: each has twice the cells per side of the one before.
constexpr int kThinningGrids = 5;
// Each grid has two rounds: its cells' most visible shapes, then the shapes that reach
// farthest out in its cells (so that the edges of the data show too, not only its middle).
constexpr int kLastRound = 2 * kThinningGrids;

// The order in which an inner tile takes its shapes: first the most visible shape of each
// cell of the thinning grid, then of each cell of a grid twice as fine, and so on, then the
// rest; within each round by size on the map, then record order. So the budget spreads over
// the whole tile, at ever finer spacing, before any place gets a second shape.
struct Candidate {
    float size;
    std::int32_t index;
    std::uint32_t position;  // in the plan's order
    std::uint16_t column;    // in the finest grid
    std::uint16_t row;
    int round;
};

// Gives the memory of a worker's scratch back when it ends up above bytes: the few largest
// tiles do not hold theirs for the rest of the run.
template <typename Vector>
class CReleaseLarge {
public:
    CReleaseLarge(Vector& vector, std::size_t bytes) : m_vector(vector), m_nBytes(bytes) {}
    ~CReleaseLarge() {
        if (m_vector.capacity() * sizeof(typename Vector::value_type) > m_nBytes) {
            Vector().swap(m_vector);
        }
    }
    CReleaseLarge(const CReleaseLarge&) = delete;
    CReleaseLarge& operator=(const CReleaseLarge&) = delete;

private:
    Vector& m_vector;
    std::size_t m_nBytes;
};

constexpr std::size_t kKeptScratchBytes = std::size_t{1} << 20;
constexpr std::size_t kKeptTextBytes = std::size_t{4} << 20;

// What one grid's rounds pick in a cell, of the shapes not picked before: the most visible
// one, and for each side (west, east, south, north) the two that reach farthest out, so that
// the second stands in where the first is the most visible. So both rounds of a grid take one
// pass over the shapes.
struct CellPicks {
    static constexpr int kSides = 4;
    int best = -1;
    // The best one's size and record, compared here rather than read from a candidate
    // elsewhere in memory for every shape.
    float bestSize = 0;
    std::int32_t bestIndex = 0;
    std::array<int, kSides> farthest{-1, -1, -1, -1};
    std::array<int, kSides> next{-1, -1, -1, -1};
    std::array<double, kSides> farthestReach{};
    std::array<double, kSides> nextReach{};
};

// One grid's two rounds over the shapes not yet picked: round to the most visible of each
// cell, then round + 1 to those of the rest that reach farthest out on each side of it, ties to
// the earlier record. The number of shapes they picked.
// slots holds -1 for every cell of the grid and is left so.
template <typename CellOf, typename Better>
std::size_t PickRounds(const TilePlan& plan, std::vector<Candidate>& candidates,
                       std::vector<int>& slots, const CellOf& cellOf, const Better& better,
                       int round) {
    constexpr int kSides = CellPicks::kSides;
    // The picks of the cells that hold shapes, and those cells' numbers, in one order; kept
    // by each worker, since a large tile's would be mapped and unmapped again every round.
    thread_local std::vector<CellPicks> picks;
    thread_local std::vector<std::size_t> cells;
    picks.clear();
    cells.clear();
    const CReleaseLarge releasePicks(picks, kKeptScratchBytes);
    const CReleaseLarge releaseCells(cells, kKeptScratchBytes);
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const Candidate& c = candidates[i];
        if (c.round != kLastRound) {
            continue;
        }
        const std::size_t cell = cellOf(c);
        int& slot = slots[cell];
        if (slot < 0) {
            slot = static_cast<int>(picks.size());
            picks.emplace_back();
            cells.push_back(cell);
        }
        CellPicks& p = picks[static_cast<std::size_t>(slot)];
        if (p.best < 0 || better(c.size, c.index, p.bestSize, p.bestIndex)) {
            p.best = static_cast<int>(i);
            p.bestSize = c.size;
            p.bestIndex = c.index;
        }
        const ShapeKey& key = plan.keys[c.position];
        const std::array<double, kSides> reach{-key.minX, key.maxX, -key.minY, key.maxY};
        const auto farther = [&](double mine, int other, double theirs) {
            return other < 0 || mine > theirs ||
                   (mine == theirs && c.index < candidates[static_cast<std::size_t>(other)].index);
        };
        for (int side = 0; side < kSides; ++side) {
            const double mine = reach[static_cast<std::size_t>(side)];
            const auto at = static_cast<std::size_t>(side);
            if (farther(mine, p.farthest[at], p.farthestReach[at])) {
                p.next[at] = p.farthest[at];
                p.nextReach[at] = p.farthestReach[at];
                p.farthest[at] = static_cast<int>(i);
                p.farthestReach[at] = mine;
            } else if (farther(mine, p.next[at], p.nextReach[at])) {
                p.next[at] = static_cast<int>(i);
                p.nextReach[at] = mine;
            }
        }
    }
    for (const std::size_t cell : cells) {
        slots[cell] = -1;
    }
    std::size_t picked = 0;
    for (const CellPicks& p : picks) {
        candidates[static_cast<std::size_t>(p.best)].round = round;
        ++picked;
    }
    for (const CellPicks& p : picks) {
        for (int side = 0; side < kSides; ++side) {
            const auto at = static_cast<std::size_t>(side);
            const int chosen = p.farthest[at] != p.best ? p.farthest[at] : p.next[at];
            if (chosen >= 0 && candidates[static_cast<std::size_t>(chosen)].round != round + 1) {
                candidates[static_cast<std::size_t>(chosen)].round = round + 1;
                ++picked;
            }
        }
    }
    return picked;
}

// Cells per side of the grid over a tile's cell that measures the part of it its data fills:
// at the tile's nearest view, each is about one 60-pixel cell of the screen.
constexpr int kFillGrid = 16;
constexpr int kFillCells = kFillGrid * kFillGrid;
// The least part of a tile's budget it holds, however little of its cell its data fills.
constexpr int kLeastFillCells = kFillGrid;

// The cells of the fill grid over a tile's cell that its shapes' bounds meet.
class CFillGrid {
public:
    CFillGrid(const TilePlan& plan, int level, std::uint32_t column, std::uint32_t row)
        : m_cell(plan.CellSize(level)),
          m_west(plan.originX + m_cell * column),
          m_south(plan.originY + m_cell * row) {}

    void Add(const ShapeKey& key) {
        if (m_nFilled == kFillCells) {
            return;
        }
        const int lastColumn = GridOf(key.maxX, m_west);
        const int lastRow = GridOf(key.maxY, m_south);
        for (int row = GridOf(key.minY, m_south); row <= lastRow; ++row) {
            for (int column = GridOf(key.minX, m_west); column <= lastColumn; ++column) {
                const std::size_t cell =
                    static_cast<std::size_t>(row) * kFillGrid + static_cast<std::size_t>(column);
                m_nFilled += m_filled[cell] ? 0 : 1;
                m_filled[cell] = true;
            }
        }
    }
    // The cells that other's shapes meet too, other being over the same cell.
    void Merge(const CFillGrid& other) {
        m_filled |= other.m_filled;
        m_nFilled = static_cast<int>(m_filled.count());
    }
    int Filled() const { return m_nFilled; }

private:
    int GridOf(double v, double origin) const {
        return std::clamp(static_cast<int>(std::floor((v - origin) / m_cell * kFillGrid)), 0,
                          kFillGrid - 1);
    }

    double m_cell;
    double m_west;
    double m_south;
    std::bitset<kFillCells> m_filled;
    int m_nFilled = 0;
};

// What an inner tile may hold.
struct Budget {
    std::size_t vertices;
    std::size_t bytes;
};

// The budget of an inner tile whose data fills filled cells of the fill grid: that of a full
// one times the part of its cell its data fills. A tile that holds pieces of a cut shape takes
// at least kPieceBudgetFactor tiles' budget.
Budget BudgetOf(const RegionLimits& limits, int filled, bool pieces) {
    const double fill = static_cast<double>(std::max(filled, kLeastFillCells)) / kFillCells;
    double vertices = limits.innerVertexBudget * fill;
    double bytes = limits.innerByteBudget * fill;
    if (pieces) {
        vertices = std::max(vertices, static_cast<double>(kPieceBudgetFactor));
        bytes = std::max(bytes, static_cast<double>(kPieceBudgetFactor));
    }
    return {static_cast<std::size_t>(static_cast<double>(limits.tileVertices) * vertices),
            static_cast<std::size_t>(static_cast<double>(limits.tileBytes) * bytes)};
}

// The order among from (positions in the plan, ascending) of an inner tile whose data meets
// filled cells of its fill grid, as positions in the plan.
std::vector<std::uint32_t> ThinningOrder(const TilePlan& plan, const RegionLimits& limits,
                                         const Tile& tile, const std::vector<std::uint32_t>& from,
                                         int filled) {
    const double cell = plan.CellSize(tile.level);
    const int finest = limits.thinningGrid << (kThinningGrids - 1);
    const double west = plan.originX + cell * tile.column;
    const double south = plan.originY + cell * tile.row;
    const double perGridCell = finest / cell;
    // Larger first, then earlier records.
    const auto larger = [](float size, std::int32_t index, float otherSize,
                           std::int32_t otherIndex) {
        return size != otherSize ? size > otherSize : index < otherIndex;
    };
    const auto better = [&](const Candidate& a, const Candidate& b) {
        return larger(a.size, a.index, b.size, b.index);
    };
    const auto gridOf = [&](double v, double origin) {
        return static_cast<std::uint16_t>(
            std::clamp(static_cast<int>(std::floor((v - origin) * perGridCell)), 0, finest - 1));
    };
    // Kept by each worker from tile to tile, up to a size, as the cells are.
    thread_local std::vector<Candidate> candidates;
    candidates.clear();
    candidates.reserve(from.size());
    for (const std::uint32_t k : from) {
        const ShapeKey& key = plan.keys[k];
        candidates.push_back({key.size, key.index, k, gridOf(key.CentreX(), west),
                              gridOf(key.CentreY(), south), kLastRound});
    }
    // Every shape kept has a vertex at least, so no more than these are ever looked at, and
    // no finer grid need be gone through once the rounds hold that many.
    const std::size_t budgetVertices =
        std::max(BudgetOf(limits, filled, false).vertices, limits.tileVertices);
    const std::size_t reach = std::min(candidates.size(), budgetVertices + kRefusalsBeforeFull + 1);
    // The cells of the finest grid, kept by each worker from tile to tile: a round clears the
    // cells it took, so a tile clears no more of them than its shapes take.
    thread_local std::vector<int> slots;
    slots.resize(static_cast<std::size_t>(finest) * static_cast<std::size_t>(finest), -1);
    std::size_t picked = 0;
    for (int g = 0; g < kThinningGrids && picked < reach; ++g) {
        const int shift = kThinningGrids - 1 - g;
        const int grid = limits.thinningGrid << g;
        const auto cellOf = [&](const Candidate& c) {
            return static_cast<std::size_t>(c.row >> shift) * static_cast<std::size_t>(grid) +
                   static_cast<std::size_t>(c.column >> shift);
        };
        picked += PickRounds(plan, candidates, slots, cellOf, larger, 2 * g);
    }
    const auto before = [&](const Candidate& a, const Candidate& b) {
        return a.round != b.round ? a.round < b.round : better(a, b);
    };
    if (reach == 0) {
        return {};
    }
    const CReleaseLarge releaseCandidates(candidates, kKeptScratchBytes);
    // The picked shapes come first; of the rest only the most visible that still fit are
    // looked for.
    const auto rest = std::partition(candidates.begin(), candidates.end(),
                                     [](const Candidate& c) { return c.round != kLastRound; });
    const auto last = candidates.begin() + static_cast<std::ptrdiff_t>(reach);
    if (rest < last) {
        std::nth_element(rest, last - 1, candidates.end(), better);
    } else {
        std::nth_element(candidates.begin(), last - 1, rest, before);
    }
    candidates.resize(reach);
    std::sort(candidates.begin(), candidates.end(), before);
    std::vector<std::uint32_t> order;
    order.reserve(candidates.size());
    for (const Candidate& c : candidates) {
        order.push_back(c.position);
    }
    return order;
}

// The thinning of tile, whose data meets filled cells of its fill grid: its order among what
// its children chose (a leaf child's shapes all), given in orders.
ThinnedOrder ThinnedOf(const TilePlan& plan, const RegionLimits& limits, const Tile& tile,
                       int filled, const std::vector<ThinnedOrder>& orders) {
    ThinnedOrder thinned;
    thinned.filled = filled;
    // Kept by each worker from tile to tile, up to a size, as the candidates are.
    thread_local std::vector<std::uint32_t> from;
    thread_local std::vector<std::uint64_t> marks;
    from.clear();
    const CReleaseLarge releaseFrom(from, kKeptScratchBytes);
    const CReleaseLarge releaseMarks(marks, kKeptScratchBytes);
    for (const std::size_t index : tile.children) {
        const Tile& child = plan.tiles[index];
        if (child.leaf) {
            for (std::size_t k = child.begin; k < child.end; ++k) {
                from.push_back(static_cast<std::uint32_t>(k));
            }
            continue;
        }
        // What the child chose, in the plan's order: marked over its range, then read off.
        constexpr std::size_t kBits = 64;
        marks.assign((child.end - child.begin + kBits - 1) / kBits, 0);
        for (const std::uint32_t k : orders[index].positions) {
            const std::size_t at = k - child.begin;
            marks[at / kBits] |= std::uint64_t{1} << (at % kBits);
        }
        for (std::size_t word = 0; word < marks.size(); ++word) {
            for (std::uint64_t bits = marks[word]; bits != 0; bits &= bits - 1) {
                const auto bit = static_cast<std::size_t>(std::countr_zero(bits));
                from.push_back(static_cast<std::uint32_t>(child.begin + word * kBits + bit));
            }
        }
    }
    thinned.positions = ThinningOrder(plan, limits, tile, from, thinned.filled);
    return thinned;
}

// The fill grids of a tile over its own cell and those of its ancestors, at [level] the one
// over its ancestor's of that level: a tile's is the union of its children's, so that the
// shapes are gone through once, in the leaves.
using AncestorFills = std::vector<CFillGrid>;

// Shapes an inner tile's own pass over its shapes looks at for its fill grid before it leaves
// it to the union of its children's: the data of most tiles meets all the cells well before.
constexpr std::size_t kFillScan = std::size_t{1} << 14;

// The cells of the tile's fill grid its shapes meet, from a pass over at most kFillScan of
// them; -1 where they had not met them all by then.
int ScannedFill(const TilePlan& plan, const Tile& tile) {
    CFillGrid fill(plan, tile.level, tile.column, tile.row);
    const std::size_t end = std::min(tile.end, tile.begin + kFillScan);
    for (std::size_t k = tile.begin; k < end && fill.Filled() < kFillCells; ++k) {
        fill.Add(plan.keys[k]);
    }
    return fill.Filled() == kFillCells || end == tile.end ? fill.Filled() : -1;
}

// A leaf's shapes on the fill grids of the ancestors whose own pass left them unknown
// (unknown[level]).
AncestorFills LeafFills(const TilePlan& plan, const Tile& leaf, const std::vector<bool>& unknown) {
    AncestorFills fills;
    for (int level = 0; level <= leaf.level; ++level) {
        const int up = leaf.level - level;
        fills.emplace_back(plan, level, leaf.column >> up, leaf.row >> up);
    }
    for (std::size_t level = 0; level < unknown.size(); ++level) {
        if (!unknown[level]) {
            continue;
        }
        for (std::size_t k = leaf.begin; k < leaf.end; ++k) {
            fills[level].Add(plan.keys[k]);
        }
    }
    return fills;
}

AncestorFills InnerFills(const Tile& tile, std::vector<AncestorFills>& fills) {
    AncestorFills merged = std::move(fills[tile.children.front()]);
    merged.resize(static_cast<std::size_t>(tile.level) + 1, merged.front());
    for (std::size_t c = 1; c < tile.children.size(); ++c) {
        const AncestorFills& child = fills[tile.children[c]];
        for (std::size_t level = 0; level < merged.size(); ++level) {
            merged[level].Merge(child[level]);
        }
        fills[tile.children[c]] = AncestorFills();
    }
    return merged;
}

// Each kept placemark is formatted at once into one text; they go out in record order.
struct Kept {
    std::int32_t index;
    std::uint32_t entry;
    std::size_t begin;
    std::size_t end;
};

struct Thinned {
    std::vector<Kept> kept;
    std::string* text = nullptr;  // the worker's buffer of the kept placemarks
    std::size_t vertices = 0;
    std::size_t pieces = 0;  // kept pieces of cut shapes
};

// The edges of the cell a piece was cut to, computed as the cutter computed them: an edge
// of column c at level l is the origin plus c cells of l, which is exact scaling of the
// cut's own odd multiple of a coarser cell.
CellEdges CellOf(const TilePlan& plan, const SpilledShape& piece) {
    const double cell = plan.CellSize(piece.cutLevel);
    return {plan.originX + static_cast<double>(piece.cutColumn) * cell,
            plan.originY + static_cast<double>(piece.cutRow) * cell,
            plan.originX + static_cast<double>(piece.cutColumn + 1) * cell,
            plan.originY + static_cast<double>(piece.cutRow + 1) * cell};
}

// The coordinates of an inner tile: rounded to half a pixel of its nearest view, where its
// cell is 2 x lodPixels across (fewer decimals where the native document asks for fewer).
// Only the leaves need every digit.
fullkml::CoordinateFormat InnerFormat(const TileSources& sources, const Tile& tile) {
    const double pixel = sources.plan.CellSize(tile.level) / (2 * sources.limits.lodPixels);
    // Rounding to d decimals moves a value by at most half of 10^-d.
    const int decimals = std::clamp(static_cast<int>(std::ceil(-std::log10(pixel))), 0,
                                    fullkml::kMaxCoordinateDecimals);
    fullkml::CoordinateFormat format = sources.document.Options().coordinates;
    if (format.maxDecimals == fullkml::CoordinateFormat::kShortest ||
        format.maxDecimals > decimals) {
        format.maxDecimals = decimals;
    }
    return format;
}

// The shapes in order simplified to tolerance, as many as the budget holds.
bool ThinAt(const TileSources& sources, const std::vector<std::uint32_t>& order, double tolerance,
            const Budget& budget, fullkml::CoordinateFormat format, Thinned& thinned) {
    const std::size_t tileVertices = budget.vertices;
    const std::size_t tileBytes = budget.bytes;
    std::size_t bytes = 0;
    std::size_t refusals = 0;
    std::string raw;
    SpilledShape shape;
    SimplifiedShape simplified;
    for (std::size_t at = 0; at < order.size(); ++at) {
        const std::uint32_t entry = order[at];
        FetchAhead(sources, order, at);
        if (!ReadShape(sources, entry, raw, shape)) {
            return false;
        }
        const CellEdges cell = CellOf(sources.plan, shape);
        SimplifyShape(shape.Arrays(), tolerance, simplified, shape.cutLevel >= 0 ? &cell : nullptr);
        const std::size_t n = static_cast<std::size_t>(simplified.VertexCount());
        const std::size_t size = shape.head.size() + 64 + n * kBytesPerVertex;
        if (thinned.vertices + n > tileVertices || bytes + size > tileBytes) {
            if (++refusals > kRefusalsBeforeFull) {
                break;
            }
            continue;
        }
        thinned.vertices += n;
        bytes += size;
        thinned.pieces += sources.entries[entry].piece ? 1 : 0;
        const std::size_t begin = thinned.text->size();
        AppendPlacemark(shape, simplified.Arrays(), format, *thinned.text);
        thinned.kept.push_back({shape.index, entry, begin, thinned.text->size()});
    }
    return true;
}

// The shapes simplified to the tile's pixel, as many as the budget holds. The pieces of a
// cut shape are not given up: where the budget cannot hold them all, the tile is simplified
// again at twice the tolerance, so that the shape shows whole if coarser.
bool AppendThinned(const TileSources& sources, std::size_t index, std::string& out,
                   std::uint64_t& written) {
    const Tile& tile = sources.plan.tiles[index];
    // Half the pixel of the tile's nearest view: the error stays below a pixel at every view
    // the tile shows at.
    double tolerance = sources.plan.CellSize(tile.level) / (2 * sources.limits.lodPixels);
    // The pieces in the order and the part of the cell the data fills tell the tile's budget.
    const ThinnedOrder& thinning = sources.thinning[index];
    std::vector<std::uint32_t> order;
    order.reserve(thinning.positions.size());
    for (const std::uint32_t k : thinning.positions) {
        order.push_back(sources.plan.order[k]);
    }
    const std::size_t pieces = static_cast<std::size_t>(std::count_if(
        order.begin(), order.end(), [&](std::uint32_t e) { return sources.entries[e].piece; }));
    const Budget budget = BudgetOf(sources.limits, thinning.filled, pieces > 0);
    const fullkml::CoordinateFormat format = InnerFormat(sources, tile);
    // Kept by each worker, as the thinning's scratch is: a tile's text would otherwise grow
    // through mapped blocks of 1, 2 and 4 MiB on every tile.
    thread_local std::string text;
    const CReleaseLarge releaseText(text, kKeptTextBytes);
    Thinned thinned;
    for (int coarser = 0;; ++coarser) {
        thinned = Thinned();
        text.clear();
        thinned.text = &text;
        if (!ThinAt(sources, order, tolerance, budget, format, thinned)) {
            return false;
        }
        if (thinned.pieces == pieces || coarser == kMostCoarsening) {
            break;
        }
        tolerance *= 2;
    }
    std::sort(thinned.kept.begin(), thinned.kept.end(), [](const Kept& a, const Kept& b) {
        return a.index != b.index ? a.index < b.index : a.entry < b.entry;
    });
    for (const Kept& k : thinned.kept) {
        out.append(text, k.begin, k.end - k.begin);
    }
    written += thinned.vertices;
    return true;
}

}  // namespace

std::vector<ThinnedOrder> PlanThinning(const TilePlan& plan, const RegionLimits& limits,
                                       unsigned workers) {
    const std::vector<Tile>& tiles = plan.tiles;
    std::vector<ThinnedOrder> orders(tiles.size());
    std::vector<AncestorFills> fills(tiles.size());
    std::vector<std::atomic<bool>> done(tiles.size());
    // Most inner tiles know their fill from a short pass over their shapes; the leaves add
    // theirs to the fill grids of the others, which their inner tiles merge up.
    std::vector<int> known(tiles.size(), -1);
    std::vector<std::size_t> parents(tiles.size(), 0);
    for (std::size_t t = 0; t < tiles.size(); ++t) {
        for (const std::size_t child : tiles[t].children) {
            parents[child] = t;
        }
    }
    RunTasks(tiles.size(), workers, [&](std::size_t t) {
        if (!tiles[t].leaf) {
            known[t] = ScannedFill(plan, tiles[t]);
        }
    });
    // The tiles lie breadth first: taken from the last, every tile's children are taken
    // before it, so a tile waits at most for children still being made, and never on a level
    // of tiles as a whole.
    RunTasks(tiles.size(), workers, [&](std::size_t i) {
        const std::size_t t = tiles.size() - 1 - i;
        const Tile& tile = tiles[t];
        if (tile.leaf && tile.end > tile.begin) {
            std::vector<bool> unknown(static_cast<std::size_t>(tile.level) + 1, false);
            for (std::size_t up = t; up != 0;) {
                up = parents[up];
                unknown[static_cast<std::size_t>(tiles[up].level)] = known[up] < 0;
            }
            fills[t] = LeafFills(plan, tile, unknown);
        } else if (!tile.leaf) {
            for (const std::size_t child : tile.children) {
                done[child].wait(false);
            }
            fills[t] = InnerFills(tile, fills);
            const int filled = known[t] >= 0 ? known[t] : fills[t].back().Filled();
            orders[t] = ThinnedOf(plan, limits, tile, filled, orders);
        }
        done[t].store(true);
        done[t].notify_all();
    });
    return orders;
}

bool AppendTileDocument(const TileSources& sources, std::size_t index, std::string& out,
                        std::uint64_t& vertices) {
    const Tile& tile = sources.plan.tiles[index];
    out.append(index == 0 ? sources.rootHeader : sources.tileHeader);
    if (index == 0) {
        out.append(sources.legend);
        if (!AppendExact(sources, sources.plan.withoutGeometry, out, vertices)) {
            return false;
        }
    }
    if (tile.end > tile.begin && tile.leaf) {
        out.append("<Folder>\r\n");
        AppendRegion(tile, tile.minLodPixels, tile.maxLodPixels, out);
        const auto first = sources.plan.order.begin() + static_cast<std::ptrdiff_t>(tile.begin);
        const auto last = sources.plan.order.begin() + static_cast<std::ptrdiff_t>(tile.end);
        if (!AppendExact(sources, {first, last}, out, vertices)) {
            return false;
        }
        out.append("</Folder>\r\n");
    } else if (tile.end > tile.begin) {
        // Loaded while they show and no longer.
        AppendNetworkLink(sources.names, tile, tile, sources.names.Placemarks(tile),
                          tile.maxLodPixels, out);
    }
    for (const std::size_t child : tile.children) {
        // Loaded from the child's first view on, for every deeper level behind it.
        const Tile& to = sources.plan.tiles[child];
        AppendNetworkLink(sources.names, tile, to, sources.names.Document(to), -1, out);
    }
    out.append(sources.document.Footer());
    return true;
}

bool AppendTilePlacemarks(const TileSources& sources, std::size_t index, std::string& out,
                          std::uint64_t& vertices) {
    const Tile& tile = sources.plan.tiles[index];
    out.append(sources.tileHeader);
    out.append("<Folder>\r\n");
    AppendRegion(tile, tile.minLodPixels, tile.maxLodPixels, out);
    if (!AppendThinned(sources, index, out, vertices)) {
        return false;
    }
    out.append("</Folder>\r\n");
    out.append(sources.document.Footer());
    return true;
}

}  // namespace regions
