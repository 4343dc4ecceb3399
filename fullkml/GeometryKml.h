#pragma once
// The KML geometry of one shapefile record, from its vertex arrays: Point, MultiGeometry of
// Points, LineString, Polygon with its holes, or a MultiGeometry of several of these.

#include <string>

// One record's vertices as a shapefile stores them.
struct ShapeArrays {
    int shapeType = 0;  // SHPT_* of the record
    const int* partStarts = nullptr;
    int partCount = 0;
    const double* x = nullptr;
    const double* y = nullptr;
    // Altitudes, written as a third coordinate with absolute altitude mode; null for 2-D.
    const double* z = nullptr;
    int vertexCount = 0;
};

// True when records of the shape type carry Z values.
bool HasZ(int shapeType);

// Appends the record's geometry element. Nothing for a null shape, a shape without vertices
// or a multipatch (which has no KML geometry of its own).
void AppendGeometryKml(const ShapeArrays& shape, std::string& out);
