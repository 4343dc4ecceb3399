#pragma once
// The icons of points in a styled KMZ: a disc of the class's colour with a dark rim, as PNG.
// The colour is in the icon itself, not only in IconStyle's tint, because Marble draws icons
// untinted.

#include <string>

#include "cartography/Palettes.h"

namespace cartography {

// The PNG file's bytes, the same for the same colour.
std::string PointIconPng(const kml::Rgb& fill);

}  // namespace cartography
