#include "fuzz/EngineDifferential.h"

#include <optional>
#include <vector>

#include "convert/ConvertShpToKml.h"
#include "engine/Engine.h"
#include "fuzz/ScratchDir.h"

namespace fuzzsupport {

namespace {

struct Outcome {
    report::ConversionReport report;
    std::optional<std::string> document;
};

struct EngineRun {
    const char* name;
    engine::EngineSettings settings;
};

// Chunks of a few records and a record split over many chunks, as well as the defaults.
const EngineRun kRuns[] = {
    {"1 worker, 52-byte chunks", {1, 52, 2}},
    {"3 workers, 100-byte chunks", {3, 100, 0}},
    {"2 workers, default chunks", {2, std::size_t{1} << 16, 0}},
};

std::optional<std::string> TakeDocument(const ScratchDir& dir, const std::string& name) {
    std::string bytes;
    if (!ReadBytes(dir.File(name), bytes)) {
        return std::nullopt;
    }
    std::remove(dir.File(name).c_str());
    return bytes;
}

std::string Joined(const std::vector<std::string>& messages) {
    std::string joined;
    for (const std::string& message : messages) {
        joined += "[" + message + "]";
    }
    return joined;
}

std::string Described(const report::ConversionReport& report) {
    return Joined(engine::FixedMessagesOf(report)) + " " + std::to_string(report.skippedRecords) +
           " skipped, reason '" + report.reason + "'";
}

std::string Difference(const char* name, const Outcome& reference, const Outcome& engine) {
    const report::ConversionReport& a = reference.report;
    const report::ConversionReport& b = engine.report;
    if (a.outcome != b.outcome || a.skippedRecords != b.skippedRecords || a.reason != b.reason ||
        a.notes != b.notes) {
        return std::string(name) + ": " + Described(b) + " instead of " + Described(a);
    }
    if (reference.document.has_value() != engine.document.has_value()) {
        return std::string(name) + (engine.document ? ": wrote a document" : ": wrote none");
    }
    if (reference.document && *reference.document != *engine.document) {
        std::size_t at = 0;
        while (at < reference.document->size() && at < engine.document->size() &&
               (*reference.document)[at] == (*engine.document)[at]) {
            ++at;
        }
        return std::string(name) + ": documents differ at byte " + std::to_string(at) + " of " +
               std::to_string(reference.document->size()) + "/" +
               std::to_string(engine.document->size());
    }
    return {};
}

}  // namespace

std::string CompareEngineWithConverter(const ShapefileBundle& bundle) {
    ScratchDir dir;
    WriteBytes(dir.File("in.shp"), bundle.shp);
    if (bundle.shx) {
        WriteBytes(dir.File("in.shx"), *bundle.shx);
    }
    if (bundle.dbf) {
        WriteBytes(dir.File("in.dbf"), *bundle.dbf);
    }
    Outcome reference;
    reference.report = ConvertShapefile(dir.File("in.shp"), dir.File("out.kml"));
    reference.document = TakeDocument(dir, "out.kml");
    for (const EngineRun& run : kRuns) {
        Outcome engine;
        engine.report =
            engine::ConvertWithEngine(dir.File("in.shp"), dir.File("out.kml"), run.settings);
        engine.document = TakeDocument(dir, "out.kml");
        if (std::string difference = Difference(run.name, reference, engine); !difference.empty()) {
            return difference;
        }
    }
    return {};
}

}  // namespace fuzzsupport
