#pragma once

// The geometry writer's view of a shape held as vectors (spilled or simplified): pointers into
// them, valid while they live.

#include <vector>

#include "fullkml/GeometryKml.h"

namespace regions {

inline fullkml::ShapeArrays ViewOfVertices(int shapeType, const std::vector<int>& partStarts,
                                           const std::vector<double>& x,
                                           const std::vector<double>& y,
                                           const std::vector<double>& z) {
    fullkml::ShapeArrays arrays;
    arrays.shapeType = shapeType;
    arrays.partStarts = partStarts.data();
    arrays.partCount = static_cast<int>(partStarts.size());
    arrays.x = x.data();
    arrays.y = y.data();
    arrays.z = !z.empty() && z.size() == x.size() ? z.data() : nullptr;
    arrays.vertexCount = static_cast<int>(x.size());
    return arrays;
}

}  // namespace regions
