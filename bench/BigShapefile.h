#pragma once
// The large polyline file the benchmarks share: 200,000 records of 2 parts of 50 vertices
// (20 million vertices), written once with shapelib and kept in the build folder, in
// longitude/latitude and in a projected system.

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

// The same records in metres of Korea 2000 / Central Belt 2010 (EPSG:5186), with the .prj
// ArcGIS writes for that system.
const std::string& BigKoreaShapefile();

// The big file's .shp and .shx (hard links) with a table of six fields of every common kind:
// NAME ("Road no. N"), ID (N), LENGTH (N / 8), CLASS ("major" for every third, else "minor"),
// OPEN (logical), SINCE (the date 2024-01-31).
const std::string& SixFieldShapefile();

// The .prj ArcGIS writes for Korea 2000 / Central Belt 2010.
const char* KoreaPrj();

// A file of the same records, records of them (vertices: 100 per record), written on first
// use; BigPolylineShapefile is the one of kBigRecords.
std::string PolylineShapefile(int records);

// The folder in the build tree the benchmarks keep their files in, made on first use.
std::string DataFolder();

// Peak resident set size of this process so far, in bytes.
std::int64_t PeakResidentBytes();

}  // namespace bench
