#include "spatial/GeometryStore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "spatial/ShpGeometry.h"
#include "tests/support/ShapeFixtures.h"

namespace {

using testsupport::MakeShape;
using testsupport::Part;

// A geometry whose extent is the box given; its shape has the box's two corners.
CShpGeometry* MakeBox(std::int32_t id, Extent box) {
    return new CShpGeometry(
        id, kGeometryLine, MakeShape(SHPT_ARC, {Part{{box.xmin, box.ymin}, {box.xmax, box.ymax}}}));
}

CShpGeometry* MakeWithId(std::int32_t id) {
    return MakeBox(id, Extent{0, 0, 1, 1});
}

TEST(GeometryStore, EmptyStore) {
    Extent extent{};
    CGeometryStore store(kGeometryPolygon, &extent);
    EXPECT_EQ(store.GetCount(), 0);
    EXPECT_EQ(store.GetGeometryKind(), kGeometryPolygon);
    EXPECT_EQ(store.GetFeature(0), nullptr);
    EXPECT_FALSE(store.DeleteAt(0));
    store.RemoveAll();
    FeaturePosition position;
    store.Begin(position);
    EXPECT_EQ(store.Next(position), nullptr);
}

TEST(GeometryStore, ExtentGetsTheMarginAroundTheFirstGeometryOnly) {
    Extent extent{100, 100, 200, 200};
    CGeometryStore store(kGeometryLine, &extent);
    store.AddAndGrowExtent(MakeBox(0, Extent{0, 0, 10, 5}));
    EXPECT_EQ(extent.xmin, -1.0);
    EXPECT_EQ(extent.ymin, -1.0);
    EXPECT_EQ(extent.xmax, 11.0);
    EXPECT_EQ(extent.ymax, 6.0);
    store.AddAndGrowExtent(MakeBox(1, Extent{-3, 2, 4, 8}));
    EXPECT_EQ(extent.xmin, -3.0);
    EXPECT_EQ(extent.ymin, -1.0);
    EXPECT_EQ(extent.xmax, 11.0);
    EXPECT_EQ(extent.ymax, 8.0);

    store.RemoveAll();
    store.AddAndGrowExtent(MakeBox(0, Extent{2, 3, 2, 3}));
    EXPECT_EQ(extent.xmin, 1.0);
    EXPECT_EQ(extent.ymin, 2.0);
    EXPECT_EQ(extent.xmax, 3.0);
    EXPECT_EQ(extent.ymax, 4.0);
}

TEST(GeometryStore, NotANumberNeverReplacesABound) {
    Extent extent{};
    CGeometryStore store(kGeometryLine, &extent);
    store.AddAndGrowExtent(MakeBox(0, Extent{0, 0, 10, 5}));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    CShpGeometry* odd = MakeWithId(1);
    odd->SetExtent(Extent{nan, -50, nan, 50});
    store.AddAndGrowExtent(odd);
    EXPECT_EQ(extent.xmin, -1.0);
    EXPECT_EQ(extent.ymin, -50.0);
    EXPECT_EQ(extent.xmax, 11.0);
    EXPECT_EQ(extent.ymax, 50.0);
}

TEST(GeometryStore, GrowingWithoutGeometryOrExtentDoesNotCrash) {
    Extent extent{1, 2, 3, 4};
    CGeometryStore store(kGeometryLine, &extent);
    store.AddAndGrowExtent(nullptr);
    EXPECT_EQ(store.GetCount(), 0);
    EXPECT_EQ(extent.xmin, 1.0);

    CGeometryStore noExtent(kGeometryLine, nullptr);
    noExtent.AddAndGrowExtent(MakeWithId(0));
    EXPECT_EQ(noExtent.GetCount(), 1);
}

TEST(GeometryStore, LookupByIdFastPathAndScan) {
    Extent extent{};
    CGeometryStore store(kGeometryLine, &extent);
    store.Add(MakeWithId(5));
    store.Add(MakeWithId(7));
    EXPECT_EQ(store.GetFeature(1), nullptr);
    ASSERT_NE(store.GetFeature(7), nullptr);
    EXPECT_EQ(store.GetFeature(7)->GetId(), 7);

    // Same id twice: the index equal to the id wins if it matches, else the first in order.
    CShpGeometry* first = MakeWithId(2);
    CShpGeometry* atIndexTwo = MakeWithId(2);
    store.RemoveAll();
    store.Add(first);
    store.Add(MakeWithId(9));
    store.Add(atIndexTwo);
    EXPECT_EQ(store.GetFeature(2), atIndexTwo);
    store.DeleteAt(2);
    EXPECT_EQ(store.GetFeature(2), first);
}

TEST(GeometryStore, IdsCompareUnsigned) {
    Extent extent{};
    CGeometryStore store(kGeometryLine, &extent);
    store.Add(MakeWithId(-1));
    ASSERT_NE(store.GetFeature(0xFFFFFFFFu), nullptr);
    EXPECT_FALSE(store.DeleteAt(0xFFFFFFFFu));
}

TEST(GeometryStore, DeleteAtLeavesAHoleThatEndsAWalk) {
    Extent extent{};
    CGeometryStore store(kGeometryLine, &extent);
    for (int id = 0; id < 3; ++id) {
        store.Add(MakeWithId(id));
    }
    EXPECT_TRUE(store.DeleteAt(1));
    EXPECT_EQ(store.GetCount(), 3);
    EXPECT_TRUE(store.DeleteAt(1));
    EXPECT_EQ(store.GetFeature(1), nullptr);
    ASSERT_NE(store.GetFeature(2), nullptr);
    EXPECT_EQ(store.GetFeature(2)->GetId(), 2);

    FeaturePosition position;
    store.Begin(position);
    ASSERT_NE(store.Next(position), nullptr);
    EXPECT_EQ(store.Next(position), nullptr);
    ASSERT_NE(store.Next(position), nullptr);  // holes are not skipped
    EXPECT_EQ(store.Next(position), nullptr);
    EXPECT_EQ(store.Next(position), nullptr);
}

TEST(GeometryStore, WalksInOrderOfAddingAndSeveralWalksAtOnce) {
    Extent extent{};
    CGeometryStore store(kGeometryLine, &extent);
    for (int id = 0; id < 4; ++id) {
        store.Add(MakeWithId(id));
    }
    FeaturePosition a;
    FeaturePosition b;
    store.Begin(a);
    store.Begin(b);
    EXPECT_EQ(store.Next(a)->GetId(), 0);
    EXPECT_EQ(store.Next(a)->GetId(), 1);
    EXPECT_EQ(store.Next(b)->GetId(), 0);
    EXPECT_EQ(store.Next(a)->GetId(), 2);
}

TEST(GeometryStore, DestructionDeletesEveryGeometryOnceAndSkipsHoles) {
    // The sanitizer build reports a leak or a second delete.
    Extent extent{};
    CFeatureStore* store = new CGeometryStore(kGeometryLine, &extent);
    auto* vector = static_cast<CVectorFeatureStore*>(store);
    for (int id = 0; id < 5; ++id) {
        vector->Add(MakeWithId(id));
    }
    vector->DeleteAt(3);
    delete store;
}

}  // namespace
