#include "spatial/ShpGeometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/support/ShapeFixtures.h"

namespace {

using testsupport::MakeRawShape;
using testsupport::MakeShape;
using testsupport::Part;

std::vector<Point> Vertices(int count) {
    std::vector<Point> points;
    for (int i = 0; i < count; ++i) {
        points.push_back(Point{static_cast<double>(i), 100.0 + i});
    }
    return points;
}

// A record with parts starting at 0, 4 and 9 and 12 vertices in all.
CShpGeometry* MakeThreePartLine() {
    return new CShpGeometry(3, kGeometryLine, MakeRawShape(SHPT_ARC, {0, 4, 9}, Vertices(12)));
}

// The arrays a part's vertex run points into give the same points as GetPartPoint, and the
// run covers the whole part wherever GetPartPoint finds real vertices for all of it.
void ExpectVertexRunMatchesPartPoints(const CGeometry& geometry, int part) {
    VertexRun run{};
    geometry.GetPartVertices(part, run);
    const int count = geometry.GetPartPointCount(part);
    EXPECT_GE(run.count, 0);
    EXPECT_LE(run.count, std::max(count, 0)) << "part " << part;
    for (int i = 0; i < std::max(count, 0); ++i) {
        Point p;
        geometry.GetPartPoint(part, i, p);
        if (i < run.count) {
            EXPECT_EQ(run.x[i], p.x) << "part " << part << " point " << i;
            EXPECT_EQ(run.y[i], p.y) << "part " << part << " point " << i;
        } else {
            EXPECT_TRUE(std::isnan(p.x)) << "part " << part << " point " << i;
        }
    }
}

TEST(ShpGeometry, ThreePartRecordCountsAndPoints) {
    std::unique_ptr<CShpGeometry> geometry(MakeThreePartLine());
    EXPECT_EQ(geometry->GetId(), 3);
    EXPECT_EQ(geometry->GetKind(), kGeometryLine);
    EXPECT_EQ(geometry->GetPartCount(), 3);
    EXPECT_EQ(geometry->GetPointCount(), 12);
    EXPECT_EQ(geometry->GetPartPointCount(0), 4);
    EXPECT_EQ(geometry->GetPartPointCount(1), 5);
    EXPECT_EQ(geometry->GetPartPointCount(2), 3);
    Point p;
    geometry->GetPartPoint(1, 0, p);
    EXPECT_EQ(p.x, 4.0);
    geometry->GetPartPoint(2, 2, p);
    EXPECT_EQ(p.x, 11.0);
    EXPECT_EQ(p.y, 111.0);
    for (int part = 0; part < 3; ++part) {
        VertexRun run{};
        geometry->GetPartVertices(part, run);
        EXPECT_EQ(run.count, geometry->GetPartPointCount(part));
        ExpectVertexRunMatchesPartPoints(*geometry, part);
    }
}

TEST(ShpGeometry, SinglePartAndPointRecordsCountAllVertices) {
    CShpGeometry single(0, kGeometryLine, MakeShape(SHPT_ARC, {Part{{1, 2}, {3, 4}, {5, 6}}}));
    EXPECT_EQ(single.GetPartCount(), 1);
    for (int part : {0, 1, 7, -1}) {
        EXPECT_EQ(single.GetPartPointCount(part), 3) << part;
    }

    CShpGeometry point(0, kGeometryPoint, MakeShape(SHPT_POINT, {Part{{2.5, -7.0}}}));
    EXPECT_EQ(point.GetPartCount(), 0);
    EXPECT_EQ(point.GetPointCount(), 1);
    EXPECT_EQ(point.GetPartPointCount(0), 1);
    Point p;
    point.GetPoint(0, p);
    EXPECT_EQ(p.x, 2.5);
    EXPECT_EQ(p.y, -7.0);
}

TEST(ShpGeometry, ExtentRoundTripsAndLeavesZAndMBounds) {
    CShpGeometry geometry(0, kGeometryLine, MakeShape(SHPT_ARC, {Part{{0, 0}, {10, 5}}}));
    Extent extent;
    geometry.GetExtent(extent);
    EXPECT_EQ(extent.xmin, 0.0);
    EXPECT_EQ(extent.ymax, 5.0);

    const SHPObject* shape = geometry.GetShape();
    const double zmin = shape->dfZMin;
    const double mmax = shape->dfMMax;
    geometry.SetExtent(Extent{-1.5, -2.5, 3.5, 4.5});
    geometry.GetExtent(extent);
    EXPECT_EQ(extent.xmin, -1.5);
    EXPECT_EQ(extent.ymin, -2.5);
    EXPECT_EQ(extent.xmax, 3.5);
    EXPECT_EQ(extent.ymax, 4.5);
    EXPECT_EQ(shape->dfZMin, zmin);
    EXPECT_EQ(shape->dfMMax, mmax);
}

TEST(ShpGeometry, BaseSetExtentDoesNothing) {
    class Box : public CGeometryBase {
    public:
        Box() : CGeometryBase(0) {}
        void GetExtent(Extent& extent) const override { extent = Extent{1, 2, 3, 4}; }
    };
    Box box;
    CGeometryBase& base = box;
    base.SetExtent(Extent{9, 9, 9, 9});
    Extent extent;
    base.GetExtent(extent);
    EXPECT_EQ(extent.xmin, 1.0);
    EXPECT_EQ(extent.ymax, 4.0);
}

TEST(ShpGeometry, SetPointMovesTheVertexButNotTheBounds) {
    CShpGeometry geometry(0, kGeometryLine, MakeShape(SHPT_ARC, {Part{{0, 0}, {10, 5}}}));
    geometry.SetPoint(1, Point{20, 30});
    Point p;
    geometry.GetPoint(1, p);
    EXPECT_EQ(p.x, 20.0);
    geometry.GetPartPoint(0, 1, p);
    EXPECT_EQ(p.y, 30.0);
    Extent extent;
    geometry.GetExtent(extent);
    EXPECT_EQ(extent.xmax, 10.0);
}

TEST(ShpGeometry, InnerRingOnlyForInnerRingParts) {
    const Part ring{{0, 0}, {1, 0}, {1, 1}, {0, 0}};
    CShpGeometry geometry(
        0, kGeometryPolygon,
        MakeShape(SHPT_POLYGON, {ring, ring, ring}, {SHPP_OUTERRING, SHPP_INNERRING, SHPP_RING}));
    EXPECT_FALSE(geometry.IsInnerRing(0));
    EXPECT_TRUE(geometry.IsInnerRing(1));
    EXPECT_FALSE(geometry.IsInnerRing(2));
}

TEST(ShpGeometry, DestroyingThroughEitherBaseFreesEverything) {
    // Leak and double-free checks come from the sanitizer build.
    CFeature* asFeature = MakeThreePartLine();
    delete asFeature;
    IHitTest* asHitTest = MakeThreePartLine();
    delete asHitTest;
    CShpGeometry* overNull = new CShpGeometry(0, kGeometryLine, nullptr);
    delete overNull;
}

// Damaged part starts: each part is clamped to the vertex arrays; nothing reads outside.
TEST(ShpGeometry, DamagedPartStartsStayInsideTheVertexArrays) {
    struct Case {
        std::vector<int> starts;
        int vertices;
        std::vector<int> counts;
    };
    const Case cases[] = {
        {{3}, 5, {2}},              // one part starting at vertex 3 of 5
        {{2, 3}, 5, {1, 2}},        // first part not at 0
        {{0, 4, 2}, 6, {4, 0, 4}},  // out of order
        {{0, 9}, 4, {4, 0}},        // beyond the vertex count
        {{0, -5}, 4, {0, 4}},       // negative start
        {{7}, 3, {0}},
    };
    for (const Case& c : cases) {
        CShpGeometry geometry(0, kGeometryLine,
                              MakeRawShape(SHPT_ARC, c.starts, Vertices(c.vertices)));
        for (int part = 0; part < geometry.GetPartCount(); ++part) {
            const int count = geometry.GetPartPointCount(part);
            EXPECT_EQ(count, c.counts[part]) << "part " << part;
            for (int i = 0; i < count; ++i) {
                Point p;
                geometry.GetPartPoint(part, i, p);
                EXPECT_GE(p.x, 0.0);
                EXPECT_LT(p.x, c.vertices);
            }
            ExpectVertexRunMatchesPartPoints(geometry, part);
        }
        Point p;
        geometry.GetPartPoint(0, c.vertices + 3, p);
        EXPECT_TRUE(std::isnan(p.x));
        geometry.GetPartPoint(geometry.GetPartCount() + 2, 0, p);
        Point hit;
        geometry.HitTestSegment(Point{0, 0}, hit, 1e9);
    }
}

}  // namespace
