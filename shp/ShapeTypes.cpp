#include "shp/ShapeTypes.h"

#include <shapefil.h>

namespace shp {

ShapeFamily FamilyOf(int shapeType) {
    switch (shapeType) {
        case SHPT_POINT:
        case SHPT_POINTZ:
        case SHPT_POINTM:
            return ShapeFamily::Point;
        case SHPT_MULTIPOINT:
        case SHPT_MULTIPOINTZ:
        case SHPT_MULTIPOINTM:
            return ShapeFamily::MultiPoint;
        case SHPT_ARC:
        case SHPT_ARCZ:
        case SHPT_ARCM:
            return ShapeFamily::Line;
        case SHPT_POLYGON:
        case SHPT_POLYGONZ:
        case SHPT_POLYGONM:
            return ShapeFamily::Polygon;
        case SHPT_MULTIPATCH:
            return ShapeFamily::MultiPatch;
        default:
            return ShapeFamily::None;
    }
}

bool HasZ(int shapeType) {
    return shapeType == SHPT_POINTZ || shapeType == SHPT_ARCZ || shapeType == SHPT_POLYGONZ ||
           shapeType == SHPT_MULTIPOINTZ || shapeType == SHPT_MULTIPATCH;
}

bool HasParts(int shapeType) {
    const ShapeFamily family = FamilyOf(shapeType);
    return family == ShapeFamily::Line || family == ShapeFamily::Polygon ||
           family == ShapeFamily::MultiPatch;
}

bool HasPartlessVertices(int shapeType) {
    const ShapeFamily family = FamilyOf(shapeType);
    return family == ShapeFamily::Point || family == ShapeFamily::MultiPoint;
}

bool IsPlainType(int shapeType) {
    return shapeType == SHPT_POINT || shapeType == SHPT_ARC || shapeType == SHPT_POLYGON;
}

bool IsNativeType(int shapeType) {
    if (shapeType == SHPT_NULL) {
        return true;
    }
    const ShapeFamily family = FamilyOf(shapeType);
    return family != ShapeFamily::None && family != ShapeFamily::MultiPatch;
}

}  // namespace shp
