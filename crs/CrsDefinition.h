#pragma once
// Coordinate reference systems from the texts that name them: a .prj's ESRI WKT, or what a
// user gives (an EPSG code, WKT, a PROJ string).

#include <string>
#include <string_view>

#include "crs/ProjContext.h"

namespace crs {

struct CrsFromText {
    PjPtr crs;           // null when the text names no coordinate reference system
    std::string reason;  // then why, in PROJ's words where PROJ gave them
};

CrsFromText CreateCrs(CProjContext& context, std::string_view text);

// True for geographic WGS 84 in degrees on Greenwich, 2-D or 3-D, whatever the declared axis
// order: a shapefile stores longitude as x, so such coordinates need no transformation at all.
bool IsGeographicWgs84(CProjContext& context, const PJ* crs);

}  // namespace crs
