#pragma once
// Drops the extension of a path, for finding the files that share a shapefile's base name.

#include <string>

// path without the extension of its final component: "/data/roads.shp" gives "/data/roads",
// "roads.old.SHP" gives "roads.old"; '\' is a character of a name, so "maps.v2\roads" gives
// "maps".
std::string GetPathWithoutExtension(const std::string& path);
