#pragma once
// The shapefile format's shape types sorted into the families every reader and writer of them
// tells apart: what a record of each type holds, and which types each document takes.

namespace shp {

// The geometry a record of a type holds; MultiPatch is a family of its own that no document
// writes, None a type that holds no geometry or that the format does not define.
enum class ShapeFamily { None, Point, MultiPoint, Line, Polygon, MultiPatch };

ShapeFamily FamilyOf(int shapeType);

// True for the types whose records carry a Z array (the Z types and MultiPatch).
bool HasZ(int shapeType);

// True for the types whose records hold parts: lines, polygons and MultiPatch.
bool HasParts(int shapeType);

// True for the types whose records store vertices without parts: points and multipoints.
bool HasPartlessVertices(int shapeType);

// True for the 2-D point, line and polygon types: the only ones the default document (and the
// dialog's layer) converts.
bool IsPlainType(int shapeType);

// True for the types the native document converts: every family but MultiPatch, and the null
// type (a table without geometry).
bool IsNativeType(int shapeType);

}  // namespace shp
