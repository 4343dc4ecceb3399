#pragma once
// --combine: every input converted into a Folder of one document, in the order given, each
// with its own table, Schema, coordinate system and code page.

#include <vector>

#include "cli/CliOptions.h"
#include "cli/TerminalProgress.h"

namespace cli {

struct ConversionJob;

// Converts the jobs one after the other into options.combine, printing each report's lines as
// RunJobs does. The document is put in place only when every input was converted; otherwise
// nothing is written, and the status is that of the first input that failed.
int RunCombined(std::vector<ConversionJob>& jobs, const CliOptions& options,
                CTerminalProgress& progress);

}  // namespace cli
