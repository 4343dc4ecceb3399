#pragma once
// The quadtree of tiles over the data's extent in longitude/latitude. Every shape with
// geometry lies whole in one tile of each level down to its leaf: the tile whose cell holds
// the centre of its bounds, so nothing is drawn twice at one view (a shape above a tile's
// budget is cut into pieces first, and its pieces take its place). A tile's Region box is
// the union of its shapes' bounds, so a shape that reaches past its cell still shows where
// it is; its Lod is scaled from its cell's so that a level hides exactly when the next shows.

#include <cstdint>
#include <string>
#include <vector>

#include "regions/RegionLimits.h"
#include "regions/ShapeIndex.h"

namespace regions {

struct TileBox {
    double west = 0, south = 0, east = 0, north = 0;
};

struct Tile {
    int level = 0;
    std::uint32_t column = 0;  // of its cell, from the west
    std::uint32_t row = 0;     // from the south
    // Its shapes: order[begin, end) of the plan.
    std::size_t begin = 0;
    std::size_t end = 0;
    std::vector<std::size_t> children;  // indices into the plan's tiles
    bool leaf = true;
    TileBox box;
    double minLodPixels = 0;
    double maxLodPixels = -1;  // -1: no limit (a leaf, which holds the exact geometry)
    std::uint64_t vertices = 0;

    // The entry name in the archive: doc.kml for the root.
    std::string EntryName() const;
    // The entry of an inner tile's placemarks, a document of its own that its tile document
    // loads only while they show, so that a view never loads the placemarks of the levels
    // above the one it draws.
    std::string PlacemarksEntryName() const;
};

// What thinning a tile looks at of each of its shapes, kept beside the order so that a tile
// reads its shapes' keys in one run.
struct ShapeKey {
    double minX = 0, minY = 0, maxX = 0, maxY = 0;  // its bounds
    float size = 0;                                 // the larger side of its bounds, in degrees
    std::int32_t index = 0;                         // record number

    double CentreX() const { return (minX + maxX) / 2; }
    double CentreY() const { return (minY + maxY) / 2; }
};

struct TilePlan {
    // Indices into the entries of every shape with geometry, grouped so that every tile's
    // shapes are one range.
    std::vector<std::uint32_t> order;
    std::vector<ShapeKey> keys;  // of order[k] at k
    // Breadth first: the root first, then each level in turn.
    std::vector<Tile> tiles;
    // Shapes without geometry: placemarks of names and attributes alone, in the root document.
    std::vector<std::uint32_t> withoutGeometry;
    double originX = 0;  // the root cell: a square of side degrees
    double originY = 0;
    double side = 1;

    double CellSize(int level) const;
};

// The root cell of the plan, a square over the bounds of every shape with geometry, and the
// deepest level its tiles go down to; empty without any geometry.
struct PlanGrid {
    double originX = 0;
    double originY = 0;
    double side = 1;
    int deepest = 0;
    bool empty = true;
};

// On up to workers threads, as PlanTiles.
PlanGrid GridOf(const std::vector<ShapeEntry>& entries, const RegionLimits& limits,
                unsigned workers = 1);

// Entries replaced by their pieces take no place in the plan, though their bounds count in
// its grid (the pieces lie within them).
// The same plan on up to workers threads.
TilePlan PlanTiles(const std::vector<ShapeEntry>& entries, const RegionLimits& limits,
                   unsigned workers = 1);

// The href of an entry of the archive (a tile's document or placemarks) from the document
// of the tile from.
std::string TileHref(const Tile& from, const std::string& entry);

// The names of one tree's entries in its archive. A tree alone in its archive has its root in
// doc.kml and every other tile in tiles/; one tree of several has every tile, the root too,
// in a folder of its own (doc.kml then links each tree's root).
struct TileNames {
    std::string folder = "tiles/";
    bool rootIsDocument = true;

    std::string Document(const Tile& tile) const;
    std::string Placemarks(const Tile& tile) const;
    // The href of entry from the document of the tile from.
    std::string Href(const Tile& from, const std::string& entry) const;
    // The href of the archive's top from the folder of the tiles.
    std::string Top() const;
};

}  // namespace regions
