#pragma once
// The lines the command line prints for one conversion's report, each marked as telling of a
// problem or not, so that --quiet can keep the problems only.

#include <string>
#include <vector>

#include "report/ConversionReport.h"

namespace cli {

struct ReportLine {
    std::string text;
    bool problem = false;
};

// The outcome's fixed texts with the reason right after the problem line, and the notes
// before "Completed" (after the outcome's lines when there is no "Completed").
std::vector<ReportLine> ReportLines(const ConversionReport& report);

}  // namespace cli
