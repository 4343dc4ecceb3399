#include "spatial/Geometry.h"

#include "spatial/GeometryMath.h"

bool CGeometry::HitTestVertex(const Point& query, Point& vertex, double tolerance) const {
    switch (m_nKind) {
        case kGeometryPoint:
            return PointHitTestVertex(query, vertex, tolerance);
        case kGeometryLine:
            return LineHitTestVertex(query, vertex, tolerance);
        case kGeometryPolygon:
            return AnyHitTestVertex(query, vertex, tolerance);
        default:
            return false;
    }
}

bool CGeometry::HitTestSegment(const Point& query, Point& foot, double tolerance) const {
    switch (m_nKind) {
        case kGeometryPoint:
            return PointHitTestSegment(query, foot, tolerance);
        case kGeometryLine:
            return LineHitTestSegment(query, foot, tolerance);
        case kGeometryPolygon:
            return AnyHitTestSegment(query, foot, tolerance);
        default:
            return false;
    }
}

bool CGeometry::PointHitTestVertex(const Point& query, Point& vertex, double tolerance) const {
    return AnyHitTestVertex(query, vertex, tolerance);
}

bool CGeometry::PointHitTestSegment(const Point&, Point&, double) const {
    return false;
}

bool CGeometry::LineHitTestVertex(const Point& query, Point& vertex, double tolerance) const {
    return AnyHitTestVertex(query, vertex, tolerance);
}

bool CGeometry::LineHitTestSegment(const Point& query, Point& foot, double tolerance) const {
    return AnyHitTestSegment(query, foot, tolerance);
}

bool CGeometry::AnyHitTestVertex(const Point& query, Point& vertex, double tolerance) const {
    const std::int32_t count = GetPointCount();
    for (std::int32_t i = 0; i < count; ++i) {
        Point v;
        GetPoint(i, v);
        // Closed box; any comparison with NaN fails, so NaN never hits.
        if (v.x + tolerance >= query.x && v.x - tolerance <= query.x &&
            v.y + tolerance >= query.y && v.y - tolerance <= query.y) {
            vertex = v;
            return true;
        }
    }
    return false;
}

bool CGeometry::AnyHitTestSegment(const Point& query, Point& foot, double tolerance) const {
    const CGeometryMath* math = CGeometryMath::GetInstance();
    const std::int32_t parts = GetPartCount();
    for (std::int32_t part = 0; part < parts; ++part) {
        const std::int32_t count = GetPartPointCount(part);
        for (std::int32_t j = 0; j + 1 < count; ++j) {
            Point a;
            Point b;
            GetPartPoint(part, j, a);
            GetPartPoint(part, j + 1, b);
            double distance;
            if (math->ProjectPointToSegment(a, b, query, distance, foot) && distance < tolerance) {
                return true;
            }
        }
    }
    return false;
}
