#pragma once
// The zip archives among the inputs, replaced by the shapefiles inside them before any job is
// planned, so that every later step takes them as plain inputs.

#include <string>

#include "cli/CliOptions.h"

namespace cli {

// Puts in place of each archive input its shapefiles (mounted where every reader finds them),
// in the archive's order, and records in options.archived where their outputs go. Several
// shapefiles of one archive need -o DIR or --combine. A failure's status is kExitInputFailed
// for a bad archive, kExitUsage for a choice to make.
outcome::Result<void, ExitLine> ExpandZipInputs(CliOptions& options);

}  // namespace cli
