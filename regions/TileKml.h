#pragma once
// The KML text of a tile's own making: a tile's Region, the NetworkLink to another tile, and
// a spilled shape's placemark.

#include <string>

#include "fullkml/GeometryKml.h"
#include "regions/ShapeSpill.h"
#include "regions/TileTree.h"

namespace regions {

// The Region of tile's cell, shown from minLod to maxLod pixels (-1: however near).
void AppendRegion(const Tile& tile, double minLod, double maxLod, std::string& out);

// A NetworkLink from the document of from to entry of to, loaded while to's Region shows up
// to maxLod pixels.
void AppendNetworkLink(const TileNames& names, const Tile& from, const Tile& to,
                       const std::string& entry, double maxLod, std::string& out);

struct TileSources;

// shape's placemark with geometry in format. An extruded shape stands at its height above the
// ground in place of its altitudes, as in the native document. leaf: the sources of a leaf's
// exact text, else null.
void AppendPlacemark(const SpilledShape& shape, fullkml::ShapeArrays geometry,
                     fullkml::CoordinateFormat format, std::string& out,
                     const TileSources* leaf = nullptr);

}  // namespace regions
