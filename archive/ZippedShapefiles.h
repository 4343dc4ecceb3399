#pragma once
// The shapefiles among an archive's members: every .shp at any folder depth with the
// companions of its base name, extensions in any case; the folders of macOS's resource forks
// (__MACOSX/) and hidden files and folders are no part of the data.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "archive/ZipArchive.h"

namespace archive {

struct ZippedFile {
    std::string lowerExtension;  // ".shp", ".shx", ".dbf", ".prj" or ".cpg"
    std::size_t member;          // its index in the archive's members
};

struct ZippedShapefile {
    std::string name;               // the .shp member's name
    std::vector<ZippedFile> files;  // the .shp first, then the companions there are
};

// In the order of their .shp members in the archive.
std::vector<ZippedShapefile> FindShapefiles(const std::vector<ZipMember>& members);

}  // namespace archive
