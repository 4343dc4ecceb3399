#pragma once
// Reads the text of a .prj file, the ESRI WKT that names a shapefile's coordinate system.

#include <optional>
#include <string>

#include "platform/Result.h"

namespace crs {

// A .prj holds one WKT definition of a few hundred bytes: anything past this is no .prj.
inline constexpr std::size_t kMaxPrjBytes = 1 << 20;

// The file's text; none when there is no such file, or no regular file (as if there were
// none); a failure when it is there but cannot be read.
outcome::Result<std::optional<std::string>> ReadPrjFile(const std::string& path);

}  // namespace crs
