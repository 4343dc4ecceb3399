#include "cli/ReportLines.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "cli/FailureReasons.h"
#include "io/OutputFile.h"
#include "io/PathHelpers.h"

namespace cli {

namespace {

// The input as the lines name it: its file name, or the path as given when that has none
// (a folder given with a trailing slash).
std::string InputName(const std::string& input) {
    std::string name = io::GetFileName(input);
    return name.empty() ? input : name;
}

std::string Counted(std::uint64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string SkippedLine(const report::ConversionReport& report) {
    const auto skipped = static_cast<std::uint64_t>(report.skippedRecords);
    std::string line = Counted(skipped, "shape", "shapes") + " skipped: ";
    if (!report.reason.empty()) {
        return line + report.reason;
    }
    return line + (skipped == 1 ? "it could not be read" : "they could not be read");
}

std::string WrittenLine(const std::string& name, const ReportContext& context) {
    const bool standardOutput = context.output == io::kStandardOutput;
    std::string line = name + " -> " + (standardOutput ? "standard output" : context.output);
    std::string what;
    if (context.placemarks) {
        what = Counted(*context.placemarks, "placemark", "placemarks");
    }
    std::error_code error;
    const std::uintmax_t bytes = context.outputComplete && !standardOutput
                                     ? std::filesystem::file_size(context.output, error)
                                     : 0;
    if (context.outputComplete && !standardOutput && !error) {
        what += (what.empty() ? "" : ", ") + ShownSize(bytes);
    }
    return what.empty() ? line : line + ": " + what;
}

}  // namespace

std::vector<ReportLine> ReportLines(const report::ConversionReport& report,
                                    const ReportContext& context) {
    const std::string name = context.name.empty() ? InputName(context.input) : context.name;
    const std::string prefix = name + ": ";
    std::vector<ReportLine> lines;
    for (const std::string& note : report.notes) {
        lines.push_back(ReportLine{prefix + note, false});
    }
    switch (report.outcome) {
        case report::ConversionOutcome::CompletedWithSkippedRecords:
            lines.push_back(ReportLine{prefix + SkippedLine(report), true});
            [[fallthrough]];
        case report::ConversionOutcome::Completed:
            lines.push_back(ReportLine{WrittenLine(name, context), false});
            break;
        case report::ConversionOutcome::InputNotFound:
        case report::ConversionOutcome::InputNotReadable:
        case report::ConversionOutcome::OutputNotWritten:
            lines.push_back(
                ReportLine{name + ": not converted: " +
                               FailureReason(report, context.input, context.linesDocument),
                           true});
            break;
    }
    return lines;
}

ReportLine BatchLine(std::size_t converted, std::size_t inputs) {
    return ReportLine{std::to_string(converted) + " of " + std::to_string(inputs) + " converted",
                      converted < inputs};
}

std::string ShownSize(std::uint64_t bytes) {
    if (bytes < 1000) {
        return Counted(bytes, "byte", "bytes");
    }
    const char* const units[] = {"kB", "MB", "GB", "TB"};
    double value = static_cast<double>(bytes) / 1000;
    std::size_t unit = 0;
    // 999.95 kB would show as "1000.0 kB": that is 1.0 MB.
    while (value >= 999.95 && unit + 1 < std::size(units)) {
        value /= 1000;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
    return text;
}

}  // namespace cli
