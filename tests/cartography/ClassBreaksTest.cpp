// Class bounds of the three methods against answers worked out by hand, and the class each
// value falls in.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "cartography/ClassBreaks.h"

using namespace cartography;

namespace {

struct BoundsCase {
    const char* what;
    std::vector<double> sorted;
    int classes;
    BreakMethod method;
    std::vector<double> bounds;
};

TEST(ClassBreaks, KnownAnswers) {
    const BoundsCase cases[] = {
        {"quantile, four of eight",
         {1, 2, 3, 4, 5, 6, 7, 8},
         4,
         BreakMethod::Quantile,
         {2, 4, 6, 8}},
        {"quantile, ties merge", {1, 1, 1, 1, 1, 1, 2, 3}, 4, BreakMethod::Quantile, {1, 3}},
        {"quantile, more classes than values", {5, 7}, 5, BreakMethod::Quantile, {5, 7}},
        {"equal", {0, 1, 2, 10}, 5, BreakMethod::Equal, {2, 4, 6, 8, 10}},
        {"equal, one value", {3, 3, 3}, 4, BreakMethod::Equal, {3}},
        {"jenks, three clusters",
         {1, 2, 3, 10, 11, 12, 20, 21, 22},
         3,
         BreakMethod::Jenks,
         {3, 12, 22}},
        {"jenks, an outlier its own class",
         {1, 1, 2, 2, 3, 3, 100},
         2,
         BreakMethod::Jenks,
         {3, 100}},
        {"jenks, populations",
         {120, 150, 180, 900, 950, 1000, 1100, 5000, 5200},
         3,
         BreakMethod::Jenks,
         {180, 1100, 5200}},
        {"no values", {}, 5, BreakMethod::Jenks, {}},
        // high - low overflows between the ends of the doubles; no step may.
        {"equal, the ends of the doubles",
         {-1.5e308, 1.5e308},
         2,
         BreakMethod::Equal,
         {0, 1.5e308}},
        {"jenks, the ends of the doubles",
         {-1.7e308, -1.6e308, 1.6e308, 1.7e308},
         2,
         BreakMethod::Jenks,
         {-1.6e308, 1.7e308}},
    };
    for (const BoundsCase& c : cases) {
        EXPECT_EQ(ClassBounds(c.sorted, c.classes, c.method), c.bounds) << c.what;
    }
}

TEST(ClassBreaks, ValuesFallInTheFirstClassWhoseBoundHoldsThem) {
    const std::vector<double> bounds = {3, 12, 22};
    EXPECT_EQ(ClassOf(bounds, -5), 0u);
    EXPECT_EQ(ClassOf(bounds, 3), 0u);
    EXPECT_EQ(ClassOf(bounds, 3.5), 1u);
    EXPECT_EQ(ClassOf(bounds, 22), 2u);
    EXPECT_EQ(ClassOf(bounds, 99), 2u);
}

// Above the exact method's size the breaks come from a sample; on well separated clusters they
// still fall between them.
TEST(ClassBreaks, NaturalBreaksOfManyValuesSeparateClusters) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> spread(0, 1);
    std::vector<double> values;
    for (int i = 0; i < 20000; ++i) {
        values.push_back((i % 3) * 100 + spread(random));
    }
    std::sort(values.begin(), values.end());
    const std::vector<double> bounds = ClassBounds(values, 3, BreakMethod::Jenks);
    ASSERT_EQ(bounds.size(), 3u);
    EXPECT_LT(bounds[0], 1);
    EXPECT_GT(bounds[1], 100);
    EXPECT_LT(bounds[1], 101);
    EXPECT_EQ(bounds[2], values.back());
}

}  // namespace
