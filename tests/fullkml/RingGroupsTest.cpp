// Hole grouping on many rings: the candidates a tree of boxes gives must pick the same outer
// ring as trying every ring would.

#include "fullkml/RingGroups.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <vector>

using namespace fullkml;

namespace {

struct Square {
    double x, y, side;
    bool hole;
};

struct Rings {
    std::vector<double> x;
    std::vector<double> y;
    std::vector<RingSpan> spans;
};

// Clockwise squares are outer rings, counter-clockwise ones holes.
Rings RingsOf(const std::vector<Square>& squares) {
    Rings rings;
    for (const Square& s : squares) {
        rings.spans.push_back({static_cast<int>(rings.x.size()), 5});
        const double xs[] = {s.x, s.x + s.side, s.x + s.side, s.x, s.x};
        const double ys[] = {s.y, s.y, s.y + s.side, s.y + s.side, s.y};
        for (int i = 0; i < 5; ++i) {
            const int at = s.hole ? i : 4 - i;
            rings.x.push_back(xs[at]);
            rings.y.push_back(ys[at]);
        }
    }
    return rings;
}

// For axis-aligned squares a hole lies in an outer ring exactly when its box does: the
// smallest such ring, the first of equal ones, takes it.
std::vector<RingGroup> GroupByTryingEveryRing(const std::vector<Square>& squares) {
    std::vector<RingGroup> groups;
    std::vector<int> groupOf(squares.size(), -1);
    for (std::size_t r = 0; r < squares.size(); ++r) {
        if (!squares[r].hole) {
            groupOf[r] = static_cast<int>(groups.size());
            groups.push_back({static_cast<int>(r), {}});
        }
    }
    for (std::size_t h = 0; h < squares.size(); ++h) {
        const Square& hole = squares[h];
        if (!hole.hole) {
            continue;
        }
        int best = -1;
        for (std::size_t o = 0; o < squares.size(); ++o) {
            const Square& outer = squares[o];
            const bool contains = !outer.hole && hole.x >= outer.x && hole.y >= outer.y &&
                                  hole.x + hole.side <= outer.x + outer.side &&
                                  hole.y + hole.side <= outer.y + outer.side;
            if (contains && (best < 0 || outer.side < squares[best].side)) {
                best = static_cast<int>(o);
            }
        }
        if (best >= 0) {
            groups[groupOf[best]].holes.push_back(static_cast<int>(h));
        } else {
            groups.push_back({static_cast<int>(h), {}});
        }
    }
    std::sort(groups.begin(), groups.end(),
              [](const RingGroup& a, const RingGroup& b) { return a.outer < b.outer; });
    return groups;
}

void ExpectSameGroups(const std::vector<RingGroup>& actual,
                      const std::vector<RingGroup>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t g = 0; g < actual.size(); ++g) {
        EXPECT_EQ(actual[g].outer, expected[g].outer) << "group " << g;
        EXPECT_EQ(actual[g].holes, expected[g].holes) << "group " << g;
    }
}

TEST(RingGroups, ManyNestedAndEqualRingsGroupAsIfEveryRingWereTried) {
    std::mt19937 random(21);
    std::uniform_int_distribution<int> cell(0, 63);
    std::uniform_int_distribution<int> size(1, 8);
    std::vector<Square> squares;
    // Outer rings of few sizes on a coarse grid (so that many are equal, and nest), holes
    // of smaller sizes anywhere: inside one, several or no outer ring.
    for (int i = 0; i < 3000; ++i) {
        const bool hole = i % 2 == 1;
        const double side = hole ? size(random) * 0.5 : size(random) * 2.0;
        squares.push_back({cell(random) * 1.0, cell(random) * 1.0, side, hole});
    }
    const Rings rings = RingsOf(squares);
    ExpectSameGroups(GroupRings(rings.x.data(), rings.y.data(), rings.spans),
                     GroupByTryingEveryRing(squares));
}

// Bounds of NaN must not upset the tree's sorting: every ring still ends in one group.
TEST(RingGroups, RingsWithNotANumberLeaveTheOthersGroupedAsBefore) {
    std::vector<Square> squares;
    for (int i = 0; i < 100; ++i) {
        squares.push_back({i * 20.0, 0, 10, false});
        squares.push_back({i * 20.0 + 1, 1, 2, true});
    }
    Rings rings = RingsOf(squares);
    const std::vector<RingGroup> expected = GroupByTryingEveryRing(squares);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (int i = 0; i < 50; ++i) {
        rings.spans.push_back({static_cast<int>(rings.x.size()), 4});
        for (const double v : {-1.0, nan, 5000.0, -1.0}) {
            rings.x.push_back(i % 2 == 0 ? v : nan);
            rings.y.push_back(i % 3 == 0 ? -v : nan);
        }
    }
    const std::vector<RingGroup> groups = GroupRings(rings.x.data(), rings.y.data(), rings.spans);
    std::vector<int> seen(rings.spans.size(), 0);
    for (const RingGroup& group : groups) {
        ++seen[group.outer];
        for (const int hole : group.holes) {
            ++seen[hole];
        }
    }
    EXPECT_EQ(seen, std::vector<int>(rings.spans.size(), 1));
    for (std::size_t g = 0; g < expected.size(); ++g) {
        EXPECT_EQ(groups[g].outer, expected[g].outer);
        EXPECT_EQ(groups[g].holes, expected[g].holes);
    }
}

}  // namespace
