#pragma once
// Hit testing of a geometry against a query point and a tolerance in data units.

#include "spatial/SpatialTypes.h"

class IHitTest {
public:
    virtual ~IHitTest() = default;
    // True when query lies in the closed tolerance box of a vertex; vertex gets the first one.
    virtual bool HitTestVertex(const Point& query, Point& vertex, double tolerance) const = 0;
    // True when query lies closer than tolerance to a segment, measured to a perpendicular
    // foot on the segment; foot gets that foot point.
    virtual bool HitTestSegment(const Point& query, Point& foot, double tolerance) const = 0;
};
