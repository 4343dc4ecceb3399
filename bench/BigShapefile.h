#pragma once
// The large polyline file the benchmarks share: 200,000 records of 2 parts of 50 vertices
// (20 million vertices), written once with shapelib and kept in the build folder.

#include <cstdint>
#include <string>

namespace bench {

inline constexpr int kBigRecords = 200000;
inline constexpr int kBigPartsPerRecord = 2;
inline constexpr int kBigVerticesPerPart = 50;
inline constexpr std::int64_t kBigVertices =
    std::int64_t{kBigRecords} * kBigPartsPerRecord * kBigVerticesPerPart;

// The .shp path of the file, written on first use (an .shx and an empty-field .dbf beside it).
const std::string& BigPolylineShapefile();

// The same records, 1,000 of them (100,000 vertices): for tools too slow for the big file.
inline constexpr int kSmallRecords = 1000;
const std::string& SmallPolylineShapefile();

// Peak resident set size of this process so far, in bytes.
std::int64_t PeakResidentBytes();

}  // namespace bench
