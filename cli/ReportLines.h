#pragma once
// The lines the command line prints for one conversion's report, each marked as telling of a
// problem or not, so that --quiet can keep the problems only: every line names the input, a
// failure says why and what to do, a success says what was written.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "report/ConversionReport.h"

namespace cli {

struct ReportLine {
    std::string text;
    bool problem = false;
};

// What the lines say about the conversion beyond its report.
struct ReportContext {
    std::string input;   // the input as given
    std::string output;  // the output as planned
    // The placemarks written, where they were counted.
    std::optional<std::uint64_t> placemarks;
    // The plain document of line strings was asked for (--geometry lines).
    bool linesDocument = false;
    // The output is complete, and its size worth telling: not so for one input of a document
    // of several (--combine), which is put in place after the last.
    bool outputComplete = true;
    // How the lines name the input where its file name would not tell it ("roads.zip/a/roads.shp"
    // for a member of an archive); empty for its file name.
    std::string name{};
};

// The notes, a line for the records skipped, then one line of what was written ("roads.shp ->
// roads.kml: 241 placemarks, 1.2 MB"), or, for a conversion that failed, the notes and one
// line of why ("roads.shp: not converted: ...").
std::vector<ReportLine> ReportLines(const report::ConversionReport& report,
                                    const ReportContext& context);

// The line that ends a conversion of several inputs: "20 of 21 converted".
ReportLine BatchLine(std::size_t converted, std::size_t inputs);

// "812 bytes", "12.4 kB", "1.2 MB", "3.5 GB": decimal units, as file managers show sizes.
std::string ShownSize(std::uint64_t bytes);

}  // namespace cli
