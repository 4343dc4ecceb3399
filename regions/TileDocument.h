#pragma once
// The KML documents of one tile: the native document's header, the tile's placemarks in a
// Folder guarded by the tile's Region, and a NetworkLink to each child tile, loaded on region.
// A leaf holds its shapes exactly as the native document writes them; an inner tile holds
// them simplified to its pixel and thinned to its budget, the least visible dropped first, in
// a document of their own that the tile's links to, loaded only while they show.

#include <string>
#include <string_view>
#include <vector>

#include "fullkml/FullDocument.h"
#include "regions/RegionLimits.h"
#include "regions/ShapeIndex.h"
#include "regions/TileTree.h"

namespace regions {

// What every tile of one archive reads; shared by the workers, read-only.
struct TileSources {
    const TilePlan& plan;
    const std::vector<ShapeEntry>& entries;
    const CFullDocument& document;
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

// Appends the document of plan.tiles[index] to out and adds the vertices it holds to
// vertices: a leaf's placemarks, or a link to an inner tile's, and the links to its
// children. False when the spill cannot be read.
bool AppendTileDocument(const TileSources& sources, std::size_t index, std::string& out,
                        std::uint64_t& vertices);

// Appends the placemarks of the inner tile plan.tiles[index] to out, as a document of their
// own (named by sources.names.Placemarks), and adds the vertices they hold to vertices. False
// when the spill cannot be read.
bool AppendTilePlacemarks(const TileSources& sources, std::size_t index, std::string& out,
                          std::uint64_t& vertices);

}  // namespace regions
