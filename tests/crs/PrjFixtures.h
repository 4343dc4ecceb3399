#pragma once
// .prj texts as ESRI software writes them, and helpers to plan a file's transformation.

#include <string>

#include "crs/Wgs84Plan.h"
#include "tests/support/TempDir.h"

namespace crstest {

extern const char* const kPrjKorea2000CentralBelt2010;   // EPSG:5186
extern const char* const kPrjKorea2000Unified;           // EPSG:5179
extern const char* const kPrjKorean1985ModifiedCentral;  // EPSG:5174
extern const char* const kPrjWgs84Utm52N;                // EPSG:32652
extern const char* const kPrjWgs84;                      // EPSG:4326
extern const char* const kPrjWgs84ThreeD;                // EPSG:4979, as GDAL writes it

// Projected bounds, far outside longitude/latitude.
inline constexpr Extent kProjectedBounds{150000.0, 100000.0, 400000.0, 600000.0};

// Writes roads.prj with text into dir and plans the transformation from it.
crs::Wgs84Plan PlanFromPrj(const testsupport::TempDir& dir, const std::string& text,
                           const Extent& bounds = kProjectedBounds);

}  // namespace crstest
