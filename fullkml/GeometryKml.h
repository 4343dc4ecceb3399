#pragma once
// The KML geometry of one shapefile record, from its vertex arrays: Point, MultiGeometry of
// Points, LineString, Polygon with its holes, or a MultiGeometry of several of these.

#include <string>
#include <string_view>

#include "fullkml/CoordinateText.h"

namespace fullkml {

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
    // z are heights above the ground, the shape extruded down to it (relativeToGround).
    bool extruded = false;
    // Of a polygon cut into pieces: the parts from this one on are lines, the piece's share
    // of its rings' own boundary, drawn beside its rings; -1 when every part is a ring.
    int outlineFrom = -1;
};

// The pieces that formatters streaming a record's vertices put together. z is null for 2-D;
// extruded: z are heights above the ground, as in ShapeArrays.
void AppendPointKml(CoordinateFormat format, double x, double y, const double* z, std::string& out,
                    bool extruded = false);
void AppendLineHead(bool altitude, std::string& out, bool extruded = false);
void AppendLineTail(std::string& out);
inline constexpr std::string_view kMultiGeometryHead = "<MultiGeometry>\r\n";
inline constexpr std::string_view kMultiGeometryTail = "</MultiGeometry>\r\n";

// Appends the record's geometry element. Several parts of a line make a MultiGeometry (even
// when only one of them has vertices), as do several polygons, every multipoint and a polygon
// with outline parts (its polygons, then its outline as LineStrings). Nothing for a
// null shape, a shape without vertices or a multipatch (which has no KML geometry of its own).
void AppendGeometryKml(const ShapeArrays& shape, CoordinateFormat format, std::string& out);

// Of a polygon's piece (outlineFrom at 0 or more): its rings' polygons, then its outline as
// LineStrings, without the MultiGeometry around them, so that several pieces can share one.
void AppendOutlinedPartsKml(const ShapeArrays& shape, CoordinateFormat format, std::string& out);

}  // namespace fullkml
