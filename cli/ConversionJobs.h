#pragma once
// Turns parsed options into conversions, runs each on its own and folds their outcomes into
// one exit status.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/CliOptions.h"
#include "cli/TerminalProgress.h"
#include "dbf/TableDescription.h"
#include "filter/RecordFilter.h"
#include "report/ConversionReport.h"

namespace cli {

struct ConversionJob {
    std::string input;
    std::string output;
    bool toWgs84 = false;
    std::optional<std::string> sourceCrs;
    // The input's table as the --name-field check described it, so that the conversion does
    // not read it again; empty when the check did not.
    std::optional<dbf::TableDescription> table;
    // --where bound to the input's table; null without --where, or before the check bound it.
    std::shared_ptr<const filter::CRecordFilter> filter;
};

// One job per input: the given output, DIR/<name>.kml with -o DIR, or else the input with its
// extension replaced by ".kml"; the names the program makes end in ".kmz" with --kmz, and
// every job takes the coordinate system options.
std::vector<ConversionJob> PlanJobs(const CliOptions& options);

// The job's table as DescribeTable gives it, read on the first call and kept in the job, so
// that the checks before the conversions and the conversion itself read it once.
const dbf::TableDescription& DescribedTable(ConversionJob& job, const CliOptions& options);

// Why the jobs may not run, in one line, or empty when they may: an output that would
// overwrite a shapefile (the input, a companion of it, or any file named like a shapefile
// component), or one that two jobs would both write.
std::string RefuseJobs(const std::vector<ConversionJob>& jobs, const CliOptions& options);

// With -o DIR: makes DIR, and the folders above it, when it is missing. Why it could not,
// in one line, or empty when DIR is there.
std::string MakeOutputFolder(const CliOptions& options);

// How the lines name an input from an archive: the archive's file name with the member's path
// inside it ("roads.zip/data/roads.shp"); empty for any other input.
std::string ArchivedInputName(const std::string& input, const CliOptions& options);

// The exit status that one conversion's outcome stands for.
int ExitStatusOf(report::ConversionOutcome outcome);

// Runs every job on the streaming engine, writing the document the options choose, several
// side by side where the worker budget (-j) allows, printing each report's lines through
// progress in the order of the jobs (all of them, or with --quiet only those that tell of a
// problem), and with several jobs a last line of how many were converted. Returns the highest
// exit status of all jobs. With --combine every job writes its Folder of the one output
// instead (RunCombined). Each job's table, where a document needs it, is described into the
// job.
int RunJobs(std::vector<ConversionJob>& jobs, const CliOptions& options,
            CTerminalProgress& progress);

}  // namespace cli
