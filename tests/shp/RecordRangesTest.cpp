#include "shp/RecordRanges.h"

#include <gtest/gtest.h>

using namespace shp;

namespace {

TEST(RecordRanges, OverlapIsTestedAgainstEveryHeldRange) {
    struct Case {
        std::uint64_t begin;
        std::uint64_t end;
        bool overlaps;
    };
    // Held: [100, 200) and [300, 400), each added in both orders below.
    const Case cases[] = {
        {0, 100, false}, {200, 300, false}, {400, 500, false}, {199, 201, true}, {150, 160, true},
        {50, 500, true}, {250, 301, true},  {399, 400, true},  {0, 101, true},   {210, 290, false},
    };
    for (const bool backwards : {false, true}) {
        CRecordRanges ranges;
        if (backwards) {
            ranges.Insert(300, 400);
            ranges.Insert(100, 200);
        } else {
            ranges.Insert(100, 200);
            ranges.Insert(300, 400);
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << backwards << " [" << c.begin << ", " << c.end << ")");
            EXPECT_EQ(ranges.Overlaps(c.begin, c.end), c.overlaps);
        }
    }
}

// Records back to back share one held range; overlaps are found inside it and at its edges,
// before and after the order turns backwards.
TEST(RecordRanges, RecordsBackToBackAreHeldAsOneRange) {
    CRecordRanges ranges;
    for (std::uint64_t begin = 100; begin < 1000; begin += 100) {
        ranges.Insert(begin, begin + 100);
    }
    EXPECT_TRUE(ranges.Overlaps(150, 250));
    EXPECT_TRUE(ranges.Overlaps(999, 1000));
    EXPECT_FALSE(ranges.Overlaps(0, 100));
    EXPECT_FALSE(ranges.Overlaps(1000, 1100));
    ranges.Insert(0, 50);  // goes backwards
    EXPECT_TRUE(ranges.Overlaps(550, 560));
    EXPECT_TRUE(ranges.Overlaps(40, 60));
    EXPECT_FALSE(ranges.Overlaps(50, 100));
}

TEST(RecordRanges, RangesAddedAfterGoingBackwardsAreStillFound) {
    CRecordRanges ranges;
    ranges.Insert(500, 600);
    ranges.Insert(100, 200);  // goes backwards
    ranges.Insert(700, 800);
    ranges.Insert(300, 400);
    EXPECT_TRUE(ranges.Overlaps(750, 760));
    EXPECT_TRUE(ranges.Overlaps(350, 360));
    EXPECT_FALSE(ranges.Overlaps(200, 300));
    EXPECT_FALSE(ranges.Overlaps(600, 700));
    EXPECT_FALSE(ranges.Overlaps(800, 900));
}

}  // namespace
