#pragma once
// Whether an output path would overwrite a shapefile: the input itself, one of its companion
// files, or any file named like a shapefile component.

#include <string>

namespace shp {

enum class OutputClash {
    None,
    Input,               // the input .shp itself
    Companion,           // its .shx, .dbf, .prj or .cpg (either case)
    ShapefileExtension,  // another file with a shapefile component's extension
};

// Files are compared by device and inode where the output exists, by their paths with the
// symbolic links of the existing folders resolved otherwise.
OutputClash FindOutputClash(const std::string& shpPath, const std::string& kmlPath);

}  // namespace shp
