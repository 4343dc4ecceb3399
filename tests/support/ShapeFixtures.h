#pragma once
// Shape objects and shapefiles made with shapelib's own writer, for tests.

#include <shapefil.h>

#include <memory>
#include <string>
#include <vector>

#include "spatial/SpatialTypes.h"

namespace testsupport {

using Part = std::vector<Point>;
using Shape = std::vector<Part>;

struct ShapeDeleter {
    void operator()(SHPObject* shape) const { SHPDestroyObject(shape); }
};
using ShapePtr = std::unique_ptr<SHPObject, ShapeDeleter>;

// A shape object of the given type from parts of points; partTypes default to SHPP_RING.
SHPObject* MakeShape(int shapeType, const Shape& parts, const std::vector<int>& partTypes = {});

// A shape object over explicit vertices and part starts, as a damaged record may hold them.
SHPObject* MakeRawShape(int shapeType, const std::vector<int>& partStarts,
                        const std::vector<Point>& vertices);

// Writes a .shp/.shx pair at path (with its extension) holding one record per shape.
void WriteShapefile(const std::string& path, int shapeType, const std::vector<Shape>& shapes);

// count records of one part each, with pointsPerRecord vertices.
std::vector<Shape> MakeLineShapes(int count, int pointsPerRecord = 2);

// count lines of nine vertices in longitude/latitude near Seoul, in rows of 60: 3,000 of them
// are enough for a regionated tree of several levels.
std::vector<Shape> MakeLineGrid(int count);

}  // namespace testsupport
