#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "spatial/GeometryMath.h"
#include "spatial/ShpGeometry.h"
#include "tests/support/ShapeFixtures.h"

namespace {

using testsupport::MakeShape;
using testsupport::Part;

CShpGeometry MakeLine(GeometryKind kind, const std::vector<Part>& parts) {
    return CShpGeometry(0, kind, MakeShape(SHPT_ARC, parts));
}

TEST(HitTest, VertexBoxIsClosedAndFirstVertexWins) {
    struct Case {
        Point query;
        double tolerance;
        bool hit;
        Point vertex;
    };
    // Vertices (0,0), (1,0), (1,1).
    const Case cases[] = {
        {{0, 0}, 0.0, true, {0, 0}},  // tolerance 0 hits only an equal point
        {{0.1, 0}, 0.0, false, {}},
        {{0.5, 0.2}, 0.5, true, {0, 0}},  // both (0,0) and (1,0) in the box: lowest index
        {{1.5, 0.2}, 0.5, true, {1, 0}},  // exactly tolerance away on x
        {{1.5001, 0}, 0.5, false, {}},
        {{0, 0}, -1.0, false, {}},  // negative tolerance never hits
        {{std::nan(""), 0}, 10.0, false, {}},
    };
    for (GeometryKind kind : {kGeometryPoint, kGeometryLine, kGeometryPolygon}) {
        CShpGeometry line = MakeLine(kind, {Part{{0, 0}, {1, 0}, {1, 1}}});
        for (const Case& c : cases) {
            Point vertex{-9, -9};
            EXPECT_EQ(line.HitTestVertex(c.query, vertex, c.tolerance), c.hit)
                << "kind " << kind << " query " << c.query.x << "," << c.query.y;
            if (c.hit) {
                EXPECT_EQ(vertex.x, c.vertex.x);
                EXPECT_EQ(vertex.y, c.vertex.y);
            } else {
                EXPECT_EQ(vertex.x, -9.0);
            }
        }
    }
}

TEST(HitTest, SegmentDistanceIsStrictAndFootMustLieOnTheSegment) {
    struct Case {
        Point query;
        double tolerance;
        bool hit;
        Point foot;
    };
    const Case cases[] = {
        {{4, 0.5}, 1.0, true, {4, 0}},
        {{4, 0.5}, 0.5, false, {}},       // distance equal to the tolerance
        {{4, 0}, 0.0, false, {}},         // tolerance 0 never hits
        {{10.1, 0}, 5.0, false, {}},      // foot beyond the end
        {{10, 0.2}, 1.0, true, {10, 0}},  // foot on the end point
        {{-0.01, 0}, 5.0, false, {}},
    };
    CShpGeometry line = MakeLine(kGeometryLine, {Part{{0, 0}, {10, 0}}});
    for (const Case& c : cases) {
        Point foot{-9, -9};
        EXPECT_EQ(line.HitTestSegment(c.query, foot, c.tolerance), c.hit)
            << c.query.x << "," << c.query.y << " tol " << c.tolerance;
        if (c.hit) {
            EXPECT_DOUBLE_EQ(foot.x, c.foot.x);
            EXPECT_DOUBLE_EQ(foot.y, c.foot.y);
        }
    }
}

TEST(HitTest, OuterCornerGetsNoSegmentHitButTheVertexTestFindsIt) {
    CShpGeometry line = MakeLine(kGeometryLine, {Part{{0, 0}, {10, 0}, {10, 10}}});
    Point out;
    EXPECT_FALSE(line.HitTestSegment(Point{10.1, -0.1}, out, 1.0));
    EXPECT_TRUE(line.HitTestVertex(Point{10.1, -0.1}, out, 1.0));
    EXPECT_EQ(out.x, 10.0);
}

TEST(HitTest, FirstQualifyingSegmentWinsAndNoClosingSegment) {
    // Part 0 is farther from the query than part 1, yet met first.
    CShpGeometry line = MakeLine(kGeometryPolygon, {Part{{0, 1}, {10, 1}}, Part{{0, 0}, {10, 0}}});
    Point foot;
    ASSERT_TRUE(line.HitTestSegment(Point{5, 0.1}, foot, 2.0));
    EXPECT_DOUBLE_EQ(foot.y, 1.0);

    // An open ring: nothing joins (0,10) back to (0,0).
    CShpGeometry ring = MakeLine(kGeometryPolygon, {Part{{0, 0}, {10, 0}, {10, 10}, {0, 10}}});
    EXPECT_FALSE(ring.HitTestSegment(Point{0.2, 5}, foot, 0.5));
}

TEST(HitTest, KindDecidesWhichTestsAnswer) {
    const Point query{5, 0.1};
    for (GeometryKind kind : {0, 1, 2, 3, -1}) {
        CShpGeometry line = MakeLine(kind, {Part{{0, 0}, {10, 0}}});
        Point out{-9, -9};
        const bool segments = kind == kGeometryLine || kind == kGeometryPolygon;
        EXPECT_EQ(line.HitTestSegment(query, out, 1.0), segments) << kind;
        const bool vertices = kind >= 0 && kind <= 2;
        EXPECT_EQ(line.HitTestVertex(Point{0, 0}, out, 0.0), vertices) << kind;
        if (!segments && !vertices) {
            EXPECT_EQ(out.x, -9.0);
        }
    }
}

TEST(HitTest, ShortPartsAndZeroLengthSegmentsNeverHit) {
    CShpGeometry line = MakeLine(kGeometryLine, {Part{}, Part{{3, 3}}, Part{{1, 1}, {1, 1}}});
    Point foot{-9, -9};
    EXPECT_FALSE(line.HitTestSegment(Point{1, 1}, foot, 100.0));
    // The zero-length projection answers with a NaN foot, left behind after the miss.
    EXPECT_TRUE(std::isnan(foot.x));
}

TEST(HitTest, FootHoldsTheLastProjectionAfterAMiss) {
    CShpGeometry line = MakeLine(kGeometryLine, {Part{{0, 0}, {10, 0}}, Part{{0, 5}, {10, 5}}});
    Point foot{-9, -9};
    EXPECT_FALSE(line.HitTestSegment(Point{3, 20}, foot, 1.0));
    EXPECT_DOUBLE_EQ(foot.x, 3.0);
    EXPECT_DOUBLE_EQ(foot.y, 5.0);
}

TEST(GeometryMath, ProjectionOntoTheSegment) {
    CGeometryMath* math = CGeometryMath::GetInstance();
    ASSERT_EQ(math, CGeometryMath::GetInstance());
    double distance = -1;
    Point foot{-9, -9};
    ASSERT_TRUE(math->ProjectPointToSegment({0, 0}, {10, 0}, {4, 3}, distance, foot));
    EXPECT_DOUBLE_EQ(foot.x, 4.0);
    EXPECT_DOUBLE_EQ(distance, 3.0);
    distance = -1;
    foot = Point{-9, -9};
    EXPECT_FALSE(math->ProjectPointToSegment({0, 0}, {10, 0}, {11, 3}, distance, foot));
    EXPECT_EQ(distance, -1.0);
    EXPECT_EQ(foot.x, -9.0);
}

}  // namespace
