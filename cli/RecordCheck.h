#pragma once
// The checks of --where and --fields against every input's table, made before anything is
// converted: a field the table lacks is a usage error that lists the fields there are.

#include <string>
#include <vector>

#include "cli/CliOptions.h"

namespace cli {

struct ConversionJob;

// One line on the first input whose table lacks a field of --fields or of the --where
// expression (or whose values the expression cannot compare), empty when none does. Each job
// keeps its filter, the expression bound to its table. Inputs that do not exist, or whose
// table cannot be read, are left to their conversion, which reports them.
std::string RefuseRecordOptions(std::vector<ConversionJob>& jobs, const CliOptions& options);

}  // namespace cli
