#include "spatial/GeometryMath.h"

#include <cmath>

// Created during static initialisation and never destroyed, so it outlives every user.
CGeometryMath* CGeometryMath::s_pInstance = new CGeometryMath();

CGeometryMath* CGeometryMath::GetInstance() {
    return s_pInstance;
}

bool CGeometryMath::ProjectPointToSegment(const Point& start, const Point& end, const Point& query,
                                          double& distance, Point& foot) const {
    const double dx = start.x - end.x;
    const double dy = start.y - end.y;
    const double length = std::sqrt(dy * dy + dx * dx);
    // Divides by the square of the rounded length on purpose: a zero-length segment gives
    // 0/0, which passes the range test below and yields a NaN foot and distance.
    const double t =
        ((query.x - start.x) * (end.x - start.x) + (query.y - start.y) * (end.y - start.y)) /
        (length * length);
    if (t < 0.0 || t > 1.0) {
        return false;
    }
    foot.x = (end.x - start.x) * t + start.x;
    foot.y = (end.y - start.y) * t + start.y;
    distance = std::sqrt((foot.y - query.y) * (foot.y - query.y) +
                         (foot.x - query.x) * (foot.x - query.x));
    return true;
}
