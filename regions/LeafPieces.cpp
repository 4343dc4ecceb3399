#include "regions/LeafPieces.h"

#include <algorithm>
#include <vector>

#include "regions/ShapeCutter.h"

namespace regions {

void AppendLeafGeometryKml(const SpilledShape& shape, const ShapeArrays& geometry,
                           const TilePlan& plan, const RegionLimits& limits,
                           CoordinateFormat format, std::string& out) {
    const std::size_t most =
        geometry.z != nullptr ? limits.groupVertices * 2 / 3 : limits.groupVertices;
    if (geometry.outlineFrom < 0 || shape.cutLevel < 0 ||
        static_cast<std::size_t>(geometry.vertexCount) <= most) {
        AppendGeometryKml(geometry, format, out);
        return;
    }
    const CutGrid grid{plan.originX, plan.originY, plan.side, shape.cutLevel + kGroupLevels,
                       std::max<std::size_t>(most, 1)};
    const std::vector<ShapePiece> groups =
        CutPieceGroups(geometry, grid, shape.cutLevel, shape.cutColumn, shape.cutRow);
    if (groups.empty()) {
        AppendGeometryKml(geometry, format, out);
        return;
    }
    out.append(kMultiGeometryHead);
    for (const ShapePiece& group : groups) {
        ShapeArrays arrays = group.Arrays(geometry.shapeType);
        arrays.extruded = geometry.extruded;
        AppendOutlinedPartsKml(arrays, format, out);
    }
    out.append(kMultiGeometryTail);
}

}  // namespace regions
