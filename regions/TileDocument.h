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

// The shapes an inner tile takes in turn, most visible first, as positions in the plan's
// order, and the cells of its fill grid (16 x 16 over its cell) that its shapes' bounds meet.
struct ThinnedOrder {
    std::vector<std::uint32_t> positions;
    int filled = 0;
};

// The thinning order of every inner tile (nothing for the leaves), on up to workers threads,
// from the deepest level up: a tile chooses among what its children chose (all the shapes of
// a leaf child), since what a coarser grid keeps is what a finer one kept, and so never goes
// through all the shapes below it again.
std::vector<ThinnedOrder> PlanThinning(const TilePlan& plan, const RegionLimits& limits,
                                       unsigned workers);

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
