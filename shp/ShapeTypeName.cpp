#include "shp/ShapeTypeName.h"

#include <shapefil.h>

namespace shp {

std::string ShapeTypeName(int shapeType) {
    switch (shapeType) {
        case SHPT_NULL:
            return "Null";
        case SHPT_POINT:
            return "Point";
        case SHPT_ARC:
            return "PolyLine";
        case SHPT_POLYGON:
            return "Polygon";
        case SHPT_MULTIPOINT:
            return "MultiPoint";
        case SHPT_POINTZ:
            return "PointZ";
        case SHPT_ARCZ:
            return "PolyLineZ";
        case SHPT_POLYGONZ:
            return "PolygonZ";
        case SHPT_MULTIPOINTZ:
            return "MultiPointZ";
        case SHPT_POINTM:
            return "PointM";
        case SHPT_ARCM:
            return "PolyLineM";
        case SHPT_POLYGONM:
            return "PolygonM";
        case SHPT_MULTIPOINTM:
            return "MultiPointM";
        case SHPT_MULTIPATCH:
            return "MultiPatch";
        default:
            return "type " + std::to_string(shapeType);
    }
}

}  // namespace shp
