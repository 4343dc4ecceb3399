#pragma once
// The notes and refusals about coordinate systems, without the "name.shp: " that the caller
// puts before them.

#include <string>

#include "crs/Wgs84Plan.h"

namespace crs {

// Given without --to-wgs84 when the .prj names a system other than WGS 84 longitude/latitude.
std::string StoredCoordinatesNote(const std::string& systemDescription);

// Given under --to-wgs84 when no system was named and the bounds fit longitude/latitude.
std::string AssumedWgs84Note();

// Why a file is not converted under --to-wgs84; outcome must be a refusal. prjName: the file
// name of the .prj, which an unusable one is blamed by.
std::string RefusalMessage(Wgs84PlanOutcome outcome, const std::string& reason,
                           const std::string& prjName = ".prj");

}  // namespace crs
