/*
 * Turns the report of a failed conversion into the one sentence the command line prints. A reason
 * already in the report wins; otherwise the outcome picks the text, and an unreadable input is
 * looked at again on disk, from the plainest mistake to the least visible one.
 */
#include "cli/FailureReasons.h"

#include <filesystem>
#include <system_error>

#include "io/Companions.h"
#include "io/PathHelpers.h"

namespace cli {

namespace {

std::string UnreadableInputReason(const std::string& input, bool linesDocument) {
    std::error_code error;
    // With an error_code this does not throw: a path that cannot be queried counts as no folder
    // and goes on to the next test.
    if (std::filesystem::is_directory(input, error)) {
        return input + " is a folder: name its shapefiles, as in -o OUT " +
               io::JoinPath(input, "*.shp");
    }
    if (!io::HasExactExtension(input, ".shp", ".SHP")) {
        return input + " is not named as a shapefile's .shp (or .SHP) file";
    }
    if (linesDocument && !io::IsRegularFile(io::CompanionPath(input, ".shx"))) {
        return "its index " + io::GetFileStem(input) +
               ".shx is missing; the full document reads the .shp without it (leave out "
               "--geometry lines)";
    }
    // Reached once the name is right and, for a lines document, the index is there, so the content
    // is what remains to blame.
    return io::GetFileName(input) +
           " is not a shapefile, or its header or its index (.shx) is "
           "damaged";
}

}  // namespace

std::string FailureReason(const report::ConversionReport& report, const std::string& input,
                          bool linesDocument) {
    if (!report.reason.empty()) {
        return report.reason;
    }
    switch (report.outcome) {
        case report::ConversionOutcome::InputNotFound:
            return "there is no file " + input;
        case report::ConversionOutcome::InputNotReadable:
            return UnreadableInputReason(input, linesDocument);
        case report::ConversionOutcome::OutputNotWritten:
        case report::ConversionOutcome::Completed:
        case report::ConversionOutcome::CompletedWithSkippedRecords:
            break;
    }
    return "the output could not be written";
}

}  // namespace cli
