/*
 * Writes a polygon piece's geometry whole when it is small, uncut or without outline, and
 * otherwise cuts it again on a finer grid into groups inside one MultiGeometry.
 */
#include "regions/LeafPieces.h"

#include <algorithm>
#include <vector>

#include "regions/ShapeCutter.h"

namespace regions {

void AppendLeafGeometryKml(const SpilledShape& shape, const fullkml::ShapeArrays& geometry,
                           const TilePlan& plan, const RegionLimits& limits,
                           fullkml::CoordinateFormat format, std::string& out) {
    // With altitudes a vertex takes more text, so the default 1536 becomes 1024.
    const std::size_t most =
        geometry.z != nullptr ? limits.groupVertices * 2 / 3 : limits.groupVertices;
    if (geometry.outlineFrom < 0 || shape.cutLevel < 0 ||
        static_cast<std::size_t>(geometry.vertexCount) <= most) {
        fullkml::AppendGeometryKml(geometry, format, out);
        return;
    }
    // The same square as the plan's, divided kGroupLevels deeper than the piece's own cell, so
    // groups subdivide that cell.
    const CutGrid grid{plan.originX, plan.originY, plan.side, shape.cutLevel + kGroupLevels,
                       std::max<std::size_t>(most, 1)};
    const std::vector<ShapePiece> groups =
        CutPieceGroups(geometry, grid, shape.cutLevel, shape.cutColumn, shape.cutRow);
    if (groups.empty()) {
        fullkml::AppendGeometryKml(geometry, format, out);
        return;
    }
    out.append(fullkml::kMultiGeometryHead);
    for (const ShapePiece& group : groups) {
        fullkml::ShapeArrays arrays = group.Arrays(geometry.shapeType);
        // Arrays is given only the shape type, so the extrusion is carried over here.
        arrays.extruded = geometry.extruded;
        fullkml::AppendOutlinedPartsKml(arrays, format, out);
    }
    out.append(fullkml::kMultiGeometryTail);
}

}  // namespace regions
