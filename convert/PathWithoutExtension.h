#pragma once
// Drops the extension of a path, for finding the files that share a shapefile's base name.

#include <string>

// Drive, directory and file name of path, without the extension of its final component:
// "D:\data\roads.shp" gives "D:\data\roads", "roads.old.SHP" gives "roads.old".
std::string GetPathWithoutExtension(const std::string& path);
