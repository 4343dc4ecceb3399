#pragma once
// The exact text of a polygon's piece in a leaf. Its outline lines repeat its rings' vertices;
// a piece of many vertices is written in groups, each group's fill followed by its own outline
// lines, so that each repeat lies within deflate's window and costs a few bits, not its text.

#include <string>

#include "fullkml/GeometryKml.h"
#include "regions/RegionLimits.h"
#include "regions/ShapeSpill.h"
#include "regions/TileTree.h"

namespace regions {

// geometry: shape's, with its heights in place of altitudes where it is extruded.
void AppendLeafGeometryKml(const SpilledShape& shape, const fullkml::ShapeArrays& geometry,
                           const TilePlan& plan, const RegionLimits& limits,
                           fullkml::CoordinateFormat format, std::string& out);

}  // namespace regions
