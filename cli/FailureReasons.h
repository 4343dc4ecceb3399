#pragma once
// Why a conversion failed, in words a user can act on, for the command line's failure line:
// the file at fault and what to do about it.

#include <string>

#include "report/ConversionReport.h"

namespace cli {

// The report's own reason where it has one; otherwise what the input shows: a folder, a name
// that is no .shp, a missing index (which only the plain document needs: linesDocument), or
// a file that is no shapefile.
std::string FailureReason(const report::ConversionReport& report, const std::string& input,
                          bool linesDocument);

}  // namespace cli
