#pragma once
// Splits one fuzzer input into the .shp, .shx and .dbf files of a shapefile.
//
// Layout: three little-endian 32-bit sizes (.shp, .shx, .dbf), then the three files' bytes
// in that order. A size with its top bit set marks that file as absent (the .shp is always
// present, so its top bit only drops the flag). Sizes reaching past the end of the input
// are cut to the bytes left; bytes after the third file are ignored. An input shorter than
// the twelve header bytes is a .shp alone, with no .shx and no .dbf.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace fuzzsupport {

struct ShapefileBundle {
    std::string shp;
    std::optional<std::string> shx;
    std::optional<std::string> dbf;
};

ShapefileBundle SplitShapefileBundle(const std::uint8_t* data, std::size_t size);

}  // namespace fuzzsupport
