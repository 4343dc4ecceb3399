#pragma once
// The names the shapefile format gives its shape types, for messages.

#include <string>

namespace shp {

// "PolyLineZ" for SHPT_ARCZ and so on; "type N" for a number the format does not define.
std::string ShapeTypeName(int shapeType);

}  // namespace shp
