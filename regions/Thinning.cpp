#include "regions/Thinning.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <bitset>
#include <cmath>

#include "regions/RunTasks.h"
#include "regions/WorkerScratch.h"

namespace regions {

namespace {

// A tile that holds pieces of a cut shape may take this many times the budget of vertices and
// bytes before it is simplified again: a shape dense enough to be cut would otherwise show
// coarsest at the widest views, where a view loads the fewest tiles.
constexpr std::size_t kPieceBudgetFactor = 4;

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
    // Adds the shapes of keys [begin, end), whose bounds together are all. Where those meet
    // one cell of the grid, so does every shape (a cell's number grows with the coordinate),
    // and that cell is marked without going through them: the fill grids of the levels far
    // above a leaf cost one look each.
    void AddAll(const std::vector<ShapeKey>& keys, std::size_t begin, std::size_t end,
                const ShapeKey& all) {
        if (begin < end && GridOf(all.minX, m_west) == GridOf(all.maxX, m_west) &&
            GridOf(all.minY, m_south) == GridOf(all.maxY, m_south)) {
            Add(all);
            return;
        }
        for (std::size_t k = begin; k < end && m_nFilled < kFillCells; ++k) {
            Add(keys[k]);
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

}  // namespace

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

namespace {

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
    ShapeKey all = plan.keys[leaf.begin];
    for (std::size_t k = leaf.begin; k < leaf.end; ++k) {
        const ShapeKey& key = plan.keys[k];
        all.minX = std::min(all.minX, key.minX);
        all.minY = std::min(all.minY, key.minY);
        all.maxX = std::max(all.maxX, key.maxX);
        all.maxY = std::max(all.maxY, key.maxY);
    }
    for (std::size_t level = 0; level < unknown.size(); ++level) {
        if (unknown[level]) {
            fills[level].AddAll(plan.keys, leaf.begin, leaf.end, all);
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

}  // namespace regions
