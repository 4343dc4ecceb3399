#pragma once
// The check that every field the map options name is in every input's table and of a kind
// that option can use, made before anything is converted, so that a mistyped name is a
// usage error that lists the fields there are.

#include <string>
#include <vector>

#include "cli/CliOptions.h"

namespace cli {

struct ConversionJob;

// One line on the first input and option that fail; empty when all is well or no map option
// names a field. Inputs that do not exist, or whose table cannot be read, are left to their
// conversion, which reports them. Each job keeps the description of its table for its
// conversion.
std::string RefuseMapFields(std::vector<ConversionJob>& jobs, const CliOptions& options);

}  // namespace cli
