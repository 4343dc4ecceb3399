#include "report/ConversionReport.h"

#include "report/ConversionMessages.h"

namespace report {

ConversionReport FailedReport(ConversionOutcome outcome, std::string reason) {
    ConversionReport report;
    report.outcome = outcome;
    report.reason = std::move(reason);
    return report;
}

std::vector<std::string_view> OutcomeMessages(ConversionOutcome outcome) {
    switch (outcome) {
        case ConversionOutcome::Completed:
            return {kMessageCompleted};
        case ConversionOutcome::CompletedWithSkippedRecords:
            return {kMessageShapesSkipped, kMessageCompleted};
        case ConversionOutcome::InputNotFound:
            return {kMessageShpNotFound};
        case ConversionOutcome::InputNotReadable:
            return {kMessageShpNotReadable};
        case ConversionOutcome::OutputNotWritten:
            return {kMessageKmlNotAccessed, kMessageCompleted};
    }
    return {};
}

}  // namespace report
