#include "cli/ReportLines.h"

#include "report/ConversionMessages.h"

namespace cli {

namespace {

void AddNotes(const ConversionReport& report, std::vector<ReportLine>& lines) {
    for (const std::string& note : report.notes) {
        lines.push_back(ReportLine{note, false});
    }
}

}  // namespace

std::vector<ReportLine> ReportLines(const ConversionReport& report) {
    std::vector<ReportLine> lines;
    bool notesAdded = false;
    for (const std::string_view message : OutcomeMessages(report.outcome)) {
        if (message == kMessageCompleted) {
            AddNotes(report, lines);
            notesAdded = true;
            lines.push_back(ReportLine{std::string(message), false});
            continue;
        }
        lines.push_back(ReportLine{std::string(message), true});
        if (!report.reason.empty()) {
            lines.push_back(ReportLine{report.reason, true});
        }
    }
    if (!notesAdded) {
        AddNotes(report, lines);
    }
    return lines;
}

}  // namespace cli
