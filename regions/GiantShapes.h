#pragma once
// Shapes of more vertices than a tile holds, cut along the plan's cells into pieces that are
// appended to the spill as records of their own under the shape's head (a polygon's pieces
// with their style's variant for pieces), so that every tile holds a share of them it can
// carry. Each piece lies in its cell, and so in that cell's tile at every level.

#include <string>
#include <vector>

#include "regions/RegionLimits.h"
#include "regions/ShapeIndex.h"

namespace regions {

struct CutOutcome {
    bool written = true;
    int error = 0;  // errno of a failed read or write, 0 when none tells
    bool polygonPieces = false;
    std::uint64_t shapesCut = 0;
};

// Cuts every shape of entries (the spill's index) above limits.tileVertices, appending its
// pieces to the spill at fd and to entries, and marks it replaced. Shapes at or below the
// limit, points and multipatches stay as they are. Each shape is cut on up to workers threads.
CutOutcome CutGiantShapes(int fd, std::vector<ShapeEntry>& entries, const RegionLimits& limits,
                          unsigned workers);

}  // namespace regions
