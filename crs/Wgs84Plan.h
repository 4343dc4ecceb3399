#pragma once
// Decides, for one input file, how its coordinates become WGS 84 longitude/latitude: from the
// system a user names, else the one its .prj names, else none when its bounds already look
// like longitude/latitude.

#include <memory>
#include <optional>
#include <string>

#include "crs/Wgs84Operation.h"
#include "spatial/SpatialTypes.h"

namespace crs {

struct CrsSources {
    std::string prjPath;                   // the .prj beside the shapefile; empty for none
    std::optional<std::string> sourceCrs;  // given by the user: replaces the .prj
    Extent bounds{};                       // the shapefile header's
};

enum class Wgs84PlanOutcome {
    Transform,     // the operation transforms every vertex
    Identity,      // the system is WGS 84 longitude/latitude already: nothing to do
    AssumedWgs84,  // no system named, and the bounds fit longitude/latitude: nothing to do
    // Refusals: the file cannot be written in longitude/latitude.
    NoSystem,           // no system named, and the bounds are no longitude/latitude
    UnusablePrj,        // the .prj cannot be read, or names no system PROJ can use
    UnusableSourceCrs,  // the user's system is none PROJ can use
    NoOperation,        // PROJ knows no way from the system to WGS 84
};

struct Wgs84Plan {
    Wgs84PlanOutcome outcome = Wgs84PlanOutcome::NoSystem;
    std::unique_ptr<CWgs84Operation> operation;  // set for Transform only
    std::string reason;                          // PROJ's (or the system's) words for a refusal
};

bool IsRefusal(Wgs84PlanOutcome outcome);

Wgs84Plan PlanWgs84Output(const CrsSources& sources);

// Longitudes in [-180, 180] and latitudes in [-90, 90].
bool FitsLongitudeLatitude(const Extent& bounds);

// For the note given when coordinates are written as stored: the name (and EPSG code) of the
// system the .prj names, unless that is WGS 84 longitude/latitude or no system can be read
// from it, which give an empty text.
std::string DescribeStoredSystem(const std::string& prjPath);

}  // namespace crs
