#pragma once
// Inputs inside zip archives: ARCHIVE.zip names every shapefile in it, ARCHIVE.zip/inner.shp
// one of them. Each is read in place: its files unpacked into unnamed scratch files and
// mounted under the archive's path joined with their names, where every reader finds them.

#include <string>
#include <vector>

#include "platform/Result.h"

namespace archive {

struct ArchiveInput {
    std::string path;        // the mounted .shp: ARCHIVE.zip/folder/roads.shp
    std::string member;      // the .shp member's name in the archive
    std::string outputName;  // the file name its output takes, without the extension
};

struct ArchiveExpansion {
    std::string archive;               // the archive's own path
    std::vector<ArchiveInput> inputs;  // in the archive's order
};

// True when path ends in ".zip" in any case, or is a name inside a zip file that exists.
bool IsArchiveInput(const std::string& path);

// The archive's shapefiles, or the one named, mounted. The output of the only shapefile of an
// archive is named after the archive; those of several after their members, folders and all
// ("a_roads", "b_roads") where two in different folders share a name. A failure's reason is
// one line that names the archive and the member.
outcome::Result<ArchiveExpansion> ExpandArchiveInput(const std::string& path);

}  // namespace archive
