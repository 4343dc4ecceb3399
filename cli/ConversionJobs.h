#pragma once
// Turns parsed options into conversions, runs each on its own and folds their outcomes into
// one exit status.

#include <string>
#include <vector>

#include "cli/CliOptions.h"
#include "cli/TerminalProgress.h"

namespace cli {

struct ConversionJob {
    std::string input;
    std::string output;
};

// One job per input: the given output, DIR/<name>.kml with -o DIR, or else the input with its
// extension replaced by ".kml".
std::vector<ConversionJob> PlanJobs(const CliOptions& options);

// The exit status that one message of a conversion stands for (kExitOk for the others).
int ExitStatusOf(const std::string& message);

// Runs every job, printing its messages through progress (all of them, or with quiet only those
// that tell of a problem). Returns the highest exit status of all jobs.
int RunJobs(const std::vector<ConversionJob>& jobs, bool quiet, CTerminalProgress& progress);

}  // namespace cli
