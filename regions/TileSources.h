#pragma once
// What the workers that make the tiles of one archive read, shared and read-only.

#include <string_view>
#include <vector>

#include "fullkml/FullDocument.h"
#include "regions/RegionLimits.h"
#include "regions/ShapeIndex.h"
#include "regions/Thinning.h"
#include "regions/TileTree.h"

namespace regions {

// What every tile of one archive reads; shared by the workers, read-only.
struct TileSources {
    const TilePlan& plan;
    const std::vector<ThinnedOrder>& thinning;  // of plan.tiles[t] at t
    const std::vector<ShapeEntry>& entries;
    const fullkml::CFullDocument& document;
    const RegionLimits& limits;
    int spill;  // descriptor of the spill
    // The spill mapped into memory, read without a system call a shape; empty where it could
    // not be mapped, and the shapes are then read from the descriptor.
    std::string_view mapped;
    // doc.kml's header: the native document's, with the Styles of polygon pieces when there
    // are any.
    std::string_view rootHeader;
    // The header of every tile below doc.kml: doc.kml's, with the hrefs of the icons the
    // styles name taken from the folder of the tiles.
    std::string_view tileHeader;
    // Text doc.kml holds after its header: the legend of a styled map, empty without one.
    std::string_view legend;
    // The tiles' entries in the archive.
    const TileNames& names;
};

}  // namespace regions
