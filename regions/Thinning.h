#pragma once
// Which shapes the inner tiles of a plan keep, and in what order: from the plan's keys alone
// (bounds, size on the map, record), with no shape read back from the spill.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "regions/RegionLimits.h"
#include "regions/TileTree.h"

namespace regions {

// Shapes tried after the budget first refused one, before a tile is taken as full.
inline constexpr std::size_t kRefusalsBeforeFull = 256;

// The shapes an inner tile takes in turn, most visible first, as positions in the plan's
// order, and the cells of its fill grid (16 x 16 over its cell) that its shapes' bounds meet.
struct ThinnedOrder {
    std::vector<std::uint32_t> positions;
    int filled = 0;
};

// The thinning order of every inner tile (nothing for the leaves), on up to workers threads,
// from the deepest level up: a tile chooses among what its children chose (all the shapes of
// a leaf child), since what a coarser grid keeps is what a finer one kept, and so never goes
// through all the shapes below it again.
std::vector<ThinnedOrder> PlanThinning(const TilePlan& plan, const RegionLimits& limits,
                                       unsigned workers);

// What an inner tile may hold.
struct Budget {
    std::size_t vertices;
    std::size_t bytes;
};

// The budget of an inner tile whose data fills filled cells of its fill grid (16 x 16 over its
// cell): that of a full one times the part of its cell its data fills. A tile that holds
// pieces of a cut shape takes at least a few tiles' budget.
Budget BudgetOf(const RegionLimits& limits, int filled, bool pieces);

// The order in which the inner tile takes shapes of from (positions in the plan, ascending),
// its data meeting filled cells of its fill grid: first the most visible shape of each cell of
// the thinning grid and those that reach farthest out in it, then the same on a grid twice as
// fine, and so on, then the rest by size on the map, then record order; as positions in the
// plan, as many as its budget may ever take.
std::vector<std::uint32_t> ThinningOrder(const TilePlan& plan, const RegionLimits& limits,
                                         const Tile& tile, const std::vector<std::uint32_t>& from,
                                         int filled);

}  // namespace regions
