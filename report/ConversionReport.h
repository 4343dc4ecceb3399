#pragma once
// What one conversion came to, for callers that act on it: an outcome, the records left out,
// and lines that explain it. The fixed message texts are derived from it, never the reverse.

#include <string>
#include <string_view>
#include <vector>

namespace report {

enum class ConversionOutcome {
    Completed,
    CompletedWithSkippedRecords,
    InputNotFound,
    InputNotReadable,
    OutputNotWritten,
};

struct ConversionReport {
    ConversionOutcome outcome = ConversionOutcome::Completed;
    int skippedRecords = 0;
    // Of the skipped records, those with a point the coordinate transformation could not place.
    int untransformedRecords = 0;
    // One line on why the input was not read, the output not written or records skipped (the
    // shape type, the system's error text); empty when nothing more is known than the outcome.
    std::string reason;
    // Facts about the conversion that are not problems (a choice made, a value adjusted); a
    // caller that wants problems only leaves them out.
    std::vector<std::string> notes;
};

// The report of a conversion that stopped short: outcome and reason, no records counted.
ConversionReport FailedReport(ConversionOutcome outcome, std::string reason = {});

// The fixed message texts that tell the outcome, in the order they are shown: a problem line
// (if any), then "Completed" for every outcome that passed the input checks.
std::vector<std::string_view> OutcomeMessages(ConversionOutcome outcome);

}  // namespace report
