// The order in which inner tiles take their shapes, from the plan's keys alone: the budget
// spread over the whole tile before any place gets a second shape, cut to what the budget may
// take, and the same for any number of workers.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "regions/Thinning.h"
#include "regions/TileTree.h"

namespace {

using regions::ShapeKey;

ShapeKey Square(double x, double y, double side, std::int32_t index) {
    ShapeKey key;
    key.minX = x;
    key.minY = y;
    key.maxX = x + side;
    key.maxY = y + side;
    key.size = static_cast<float>(side);
    key.index = index;
    return key;
}

// One inner tile over the square [0, 16) x [0, 16) holding keys, in their order.
regions::TilePlan OneTile(const std::vector<ShapeKey>& keys) {
    regions::TilePlan plan;
    plan.side = 16;
    plan.keys = keys;
    for (std::size_t k = 0; k < keys.size(); ++k) {
        plan.order.push_back(static_cast<std::uint32_t>(k));
    }
    regions::Tile tile;
    tile.leaf = false;
    tile.end = keys.size();
    plan.tiles.push_back(tile);
    return plan;
}

std::vector<std::uint32_t> All(const regions::TilePlan& plan) {
    return {plan.order.begin(), plan.order.end()};
}

// A coarsest grid of 2 x 2 cells and a budget of 4 vertices: no more than 4 + the refusals
// allowed are ever looked at.
regions::RegionLimits SmallLimits() {
    regions::RegionLimits limits;
    limits.thinningGrid = 2;
    limits.tileVertices = 4;
    limits.innerVertexBudget = 1;
    return limits;
}

constexpr int kFull = 256;  // every cell of the fill grid met

TEST(Thinning, EveryCellsMostVisibleShapeComesBeforeAnySecondOne) {
    // A dense cluster of large shapes in the south-west quarter, and one small shape in each
    // of the other three quarters, given last.
    std::vector<ShapeKey> keys;
    for (int i = 0; i < 40; ++i) {
        keys.push_back(Square(1 + (i % 6), 1 + (i / 6), 0.5 + 0.01 * i, i));
    }
    keys.push_back(Square(12, 2, 0.01, 40));
    keys.push_back(Square(2, 12, 0.01, 41));
    keys.push_back(Square(12, 12, 0.01, 42));
    const regions::TilePlan plan = OneTile(keys);
    const std::vector<std::uint32_t> order =
        regions::ThinningOrder(plan, SmallLimits(), plan.tiles[0], All(plan), kFull);
    ASSERT_EQ(order.size(), keys.size());
    // The first round: the largest of the cluster (its last, 0.89 across) and the three lone
    // shapes, larger first and then earlier records.
    EXPECT_EQ(std::vector<std::uint32_t>(order.begin(), order.begin() + 4),
              (std::vector<std::uint32_t>{39, 40, 41, 42}));
    std::vector<std::uint32_t> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, All(plan)) << "every shape once";
}

TEST(Thinning, OrderStopsAtWhatTheBudgetMayTakeDroppingTheLeastVisible) {
    // 400 shapes on one diagonal line of cells, sizes rising with the record: the order is
    // cut to the budget plus the refusals a tile tries, and the smallest are left out.
    std::vector<ShapeKey> keys;
    for (int i = 0; i < 400; ++i) {
        keys.push_back(Square(0.5 + i * 0.035, 0.5 + i * 0.035, 0.001 * (i + 1), i));
    }
    const regions::TilePlan plan = OneTile(keys);
    const regions::RegionLimits limits = SmallLimits();
    const std::vector<std::uint32_t> order =
        regions::ThinningOrder(plan, limits, plan.tiles[0], All(plan), kFull);
    const std::size_t budget = regions::BudgetOf(limits, kFull, false).vertices;
    ASSERT_EQ(order.size(), budget + regions::kRefusalsBeforeFull + 1);
    std::vector<bool> kept(keys.size(), false);
    for (const std::uint32_t k : order) {
        kept[k] = true;
    }
    const std::size_t dropped = keys.size() - order.size();
    // The grids' rounds take shapes of every size; those left out are among the smallest.
    for (std::size_t k = dropped * 2; k < keys.size(); ++k) {
        EXPECT_TRUE(kept[k]) << k;
    }
    // The shape that reaches farthest out keeps the data's edge however small it is; a small
    // one beside it gives way.
    EXPECT_TRUE(kept[0]);
    EXPECT_FALSE(kept[5]);
    EXPECT_TRUE(regions::ThinningOrder(plan, limits, plan.tiles[0], {}, kFull).empty());
}

TEST(Thinning, PlanIsTheSameForAnyWorkersAndParentsChooseAmongTheirChildren) {
    std::vector<regions::ShapeEntry> entries;
    unsigned long long state = 11;
    for (std::int32_t i = 0; i < 20000; ++i) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        const double r = static_cast<double>(state >> 11) / 9007199254740992.0;
        regions::ShapeEntry e;
        // Clustered: most near one point, the rest spread.
        const double spread = i % 4 == 0 ? 3 : 0.2;
        e.minX = 127 + spread * r;
        e.minY = 36 + spread * std::fmod(r * 977, 1.0);
        e.maxX = e.minX + 0.001 * std::fmod(r * 31, 1.0);
        e.maxY = e.minY + 0.001;
        e.index = i;
        e.vertices = 1;
        entries.push_back(e);
    }
    regions::RegionLimits limits;
    limits.tileVertices = 200;
    const regions::TilePlan plan = regions::PlanTiles(entries, limits);
    const std::vector<regions::ThinnedOrder> one = regions::PlanThinning(plan, limits, 1);
    const std::vector<regions::ThinnedOrder> four = regions::PlanThinning(plan, limits, 4);
    ASSERT_EQ(one.size(), plan.tiles.size());
    std::size_t inner = 0;
    for (std::size_t t = 0; t < plan.tiles.size(); ++t) {
        EXPECT_EQ(one[t].positions, four[t].positions) << t;
        EXPECT_EQ(one[t].filled, four[t].filled) << t;
        const regions::Tile& tile = plan.tiles[t];
        if (tile.leaf) {
            EXPECT_TRUE(one[t].positions.empty());
            continue;
        }
        ++inner;
        EXPECT_FALSE(one[t].positions.empty());
        // What a coarser grid keeps is what a finer one kept.
        std::vector<bool> chosen(plan.order.size(), false);
        for (const std::size_t child : tile.children) {
            const regions::Tile& c = plan.tiles[child];
            if (c.leaf) {
                std::fill(chosen.begin() + static_cast<std::ptrdiff_t>(c.begin),
                          chosen.begin() + static_cast<std::ptrdiff_t>(c.end), true);
            }
            for (const std::uint32_t k : one[child].positions) {
                chosen[k] = true;
            }
        }
        for (const std::uint32_t k : one[t].positions) {
            EXPECT_TRUE(chosen[k]) << "tile " << t << " position " << k;
        }
    }
    EXPECT_GT(inner, 3u);
}

}  // namespace
