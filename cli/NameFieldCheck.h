#pragma once
// The check that --name-field names a field of every input's table, made before anything is
// converted, so that a mistyped name is a usage error that lists the fields there are.

#include <string>
#include <vector>

#include "cli/CliOptions.h"

namespace cli {

struct ConversionJob;

// One line on the first input whose table lacks the field (or that has no table), with the
// table's fields; empty when every input has it, or when no --name-field was given. Inputs
// that do not exist are left to their conversion, which reports them. Each job whose table
// was described keeps the description for its conversion.
std::string RefuseNameField(std::vector<ConversionJob>& jobs, const CliOptions& options);

}  // namespace cli
