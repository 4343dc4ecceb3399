#pragma once
// What the engine knows about the shapefile being converted before the first record: handed
// to the extension points once per conversion, before any worker starts.

#include <cstdint>
#include <string>

#include "spatial/SpatialTypes.h"

namespace engine {

struct SourceInfo {
    std::string shpPath;
    // The table beside the .shp, as the companion rules find it; empty when there is none.
    std::string dbfPath;
    // The .prj beside the .shp; empty when there is none.
    std::string prjPath;
    // The file's shape type in shapelib's numbering (1 point, 3 arc, 5 polygon).
    std::int32_t shapeType = 0;
    std::int32_t recordCount = 0;
    // The x/y bounds of the file header.
    Extent extent{};
};

}  // namespace engine
