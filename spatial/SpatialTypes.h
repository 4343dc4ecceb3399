#pragma once
// Value types shared by the whole library: vertices, bounding boxes and geometry kinds.

#include <cstdint>

struct Point {
    double x;
    double y;
};

// Bounds in the order xmin, ymin, xmax, ymax.
struct Extent {
    double xmin;
    double ymin;
    double xmax;
    double ymax;
};

using GeometryKind = std::int32_t;

inline constexpr GeometryKind kGeometryPoint = 0;
inline constexpr GeometryKind kGeometryLine = 1;
inline constexpr GeometryKind kGeometryPolygon = 2;
