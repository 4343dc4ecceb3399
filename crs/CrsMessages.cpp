#include "crs/CrsMessages.h"

namespace crs {

std::string StoredCoordinatesNote(const std::string& systemDescription) {
    return "coordinates are " + systemDescription +
           ", written as stored; --to-wgs84 writes longitude/latitude";
}

std::string AssumedWgs84Note() {
    return "no .prj and no --source-crs; the bounds fit longitude/latitude, so the coordinates "
           "are taken as WGS 84";
}

std::string RefusalMessage(Wgs84PlanOutcome outcome, const std::string& reason,
                           const std::string& prjName) {
    switch (outcome) {
        case Wgs84PlanOutcome::NoSystem:
            return "no .prj names the coordinate system and the bounds are not "
                   "longitude/latitude; name the system with --source-crs";
        case Wgs84PlanOutcome::UnusablePrj:
            return prjName + " cannot be used (" + reason + "); name the system with --source-crs";
        case Wgs84PlanOutcome::UnusableSourceCrs:
            return "--source-crs names no coordinate system PROJ can use (" + reason + ")";
        case Wgs84PlanOutcome::NoOperation:
            return "no transformation to WGS 84 (" + reason + ")";
        case Wgs84PlanOutcome::Transform:
        case Wgs84PlanOutcome::Identity:
        case Wgs84PlanOutcome::AssumedWgs84:
            break;
    }
    return {};
}

}  // namespace crs
