#pragma once
// Sizes and names the shapefile format fixes: the headers of the .shp and .shx, their index
// entries and record headers, and the extensions of the files that make up one shapefile.

#include <array>
#include <cstddef>
#include <string_view>

namespace shp {

// The file header of the .shp and of the .shx.
inline constexpr std::size_t kFileHeaderBytes = 100;
// One .shx entry: the record's offset and content length, in 16-bit words.
inline constexpr std::size_t kIndexEntryBytes = 8;
// The record header of the .shp: record number and content length, in 16-bit words.
inline constexpr std::size_t kRecordHeaderBytes = 8;

// The files beside the .shp that belong to it, lower case.
inline constexpr std::array<std::string_view, 5> kComponentExtensions = {".shp", ".shx", ".dbf",
                                                                         ".prj", ".cpg"};

}  // namespace shp
