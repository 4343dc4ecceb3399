#pragma once
// Coordinate reference systems from the texts that name them: a .prj's ESRI WKT, or what a
// user gives (an EPSG code, WKT, a PROJ string).

#include <string>
#include <string_view>

#include "crs/ProjContext.h"
#include "platform/Result.h"

namespace crs {

// A failure when the text names no coordinate reference system, with why in PROJ's words
// where PROJ gave them.
outcome::Result<PjPtr> CreateCrs(CProjContext& context, std::string_view text);

// True for geographic WGS 84 in degrees on Greenwich, 2-D or 3-D, whatever the declared axis
// order: a shapefile stores longitude as x, so such coordinates need no transformation at all.
bool IsGeographicWgs84(CProjContext& context, const PJ* crs);

}  // namespace crs
