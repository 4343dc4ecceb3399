#pragma once
// The KML documents of one tile: the native document's header, the tile's placemarks in a
// Folder guarded by the tile's Region, and a NetworkLink to each child tile, loaded on region.
// A leaf holds its shapes exactly as the native document writes them; an inner tile holds
// them simplified to its pixel and thinned to its budget, the least visible dropped first, in
// a document of their own that the tile's links to, loaded only while they show.

#include <string>

#include "regions/TileSources.h"

namespace regions {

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
