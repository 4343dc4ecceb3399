#pragma once
// Stateless geometric helpers used by the hit tests; one instance for the whole process.

#include "spatial/SpatialTypes.h"

class CGeometryMath {
public:
    static CGeometryMath* GetInstance();

    // True when the perpendicular foot of query lies on the segment start-end; then writes
    // the foot and its distance from query. Writes nothing otherwise.
    bool ProjectPointToSegment(const Point& start, const Point& end, const Point& query,
                               double& distance, Point& foot) const;

private:
    CGeometryMath() = default;
    static CGeometryMath* s_pInstance;
};
