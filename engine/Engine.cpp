#include "engine/Engine.h"

#include <algorithm>

#include "engine/ChunkReader.h"
#include "engine/ChunkWorker.h"
#include "engine/FileSink.h"
#include "engine/HeapPolicy.h"
#include "engine/KmlLinesFormat.h"
#include "engine/Pipeline.h"
#include "engine/ShapefileSource.h"
#include "engine/UsableCores.h"
#include "io/Companions.h"
#include "report/ConversionReasons.h"
#include "shp/ShapeTypeName.h"

namespace engine {

namespace {

// A chunk of 64 KiB of vertices formats to about 90 KiB, and to 2.6 MiB at most (coordinates
// of 300 digits). The writer hands the sink a megabyte or more at once from half the window, so
// the window holds at least 24; what the chunks formatted to counts towards the byte budget,
// so that extreme ones hold up the reader rather than fill the whole window. More would not be
// faster: fewer, larger chunks cost the reader and the writer less than more in flight.
constexpr std::size_t kMinChunksInFlight = 24;
constexpr std::size_t kMaxChunksInFlight = 32;

unsigned WorkerCount(const EngineSettings& settings) {
    if (settings.workers > 0) {
        return settings.workers;
    }
    return UsableCores();
}

std::size_t ChunkBytes(const EngineSettings& settings, const IChunkEncoderFactory& encoder) {
    if (settings.chunkBytes > 0) {
        return settings.chunkBytes;
    }
    const std::size_t preferred = encoder.PreferredChunkBytes();
    return preferred > 0 ? preferred : kDefaultChunkBytes;
}

std::size_t ChunksInFlight(const EngineSettings& settings, unsigned workers) {
    if (settings.chunksInFlight > 0) {
        return settings.chunksInFlight;
    }
    return std::clamp<std::size_t>(2 * std::size_t{workers} + 2, kMinChunksInFlight,
                                   kMaxChunksInFlight);
}

class CIdentityEncoderFactory final : public IChunkEncoderFactory {
public:
    std::unique_ptr<IChunkEncoder> NewEncoder() override {
        return std::make_unique<CIdentityEncoder>();
    }
};

std::string UntransformedLine(std::int64_t records) {
    return std::to_string(records) + (records == 1 ? " shape has" : " shapes have") +
           " points outside the coordinate transformation's domain";
}

// "1 MultiPatch record and 2 Point records in a Polygon file left out".
std::string ForeignRecordsLine(const std::vector<CChunkReader::ForeignTypeCount>& foreign,
                               std::int32_t fileType) {
    std::string line;
    for (std::size_t i = 0; i < foreign.size(); ++i) {
        if (i > 0) {
            line += i + 1 == foreign.size() ? " and " : ", ";
        }
        line += std::to_string(foreign[i].records) + " " +
                shp::ShapeTypeName(foreign[i].shapeType) +
                (foreign[i].records == 1 ? " record" : " records");
    }
    return line + " in a " + shp::ShapeTypeName(fileType) + " file left out";
}

// The plug-ins of one conversion, with the plain defaults for those not given.
struct Plugins {
    CKmlLinesFormat defaultFormat;
    CIdentityEncoderFactory defaultEncoder;
    CFileSinkFactory defaultSink;
    IDocumentFormat* format;
    IVertexTransformFactory* transform;
    IChunkEncoderFactory* encoder;
    IOutputSinkFactory* sink;

    explicit Plugins(const EnginePlugins& given)
        : format(given.format != nullptr ? given.format : &defaultFormat),
          transform(given.transform),
          encoder(given.encoder != nullptr ? given.encoder : &defaultEncoder),
          sink(given.sink != nullptr ? given.sink : &defaultSink) {}
};

outcome::Status MakeWorkers(Plugins& plugins, bool transforms, unsigned count,
                            std::vector<std::unique_ptr<CChunkWorker>>& workers) {
    for (unsigned i = 0; i < count; ++i) {
        std::unique_ptr<IVertexTransform> transform;
        if (transforms) {
            outcome::Result<std::unique_ptr<IVertexTransform>> made =
                plugins.transform->NewTransform();
            if (!made) {
                return std::move(made).Error();
            }
            transform = std::move(made).Value();
        }
        workers.push_back(std::make_unique<CChunkWorker>(
            plugins.format->NewFormatter(), std::move(transform), plugins.encoder->NewEncoder()));
    }
    return {};
}

}  // namespace

EngineReport ConvertWithEngine(const std::string& shpPath, const std::string& outputPath,
                               const EngineSettings& settings, const EnginePlugins& given,
                               const EngineProgressFn& progress) {
    MapLargeBlocksApart();
    Plugins plugins(given);
    const FormatNeeds needs = plugins.format->Needs();
    CShapefileSource source;
    switch (source.Open(shpPath, needs)) {
        case SourceOpen::NotFound:
            return report::FailedReport(EngineOutcome::InputNotFound);
        case SourceOpen::NotReadable:
            return report::FailedReport(EngineOutcome::InputNotReadable, source.Error());
        case SourceOpen::Opened:
            break;
    }
    SourceInfo info = source.Info();
    info.dbfPath = io::ExistingCompanion(shpPath, ".dbf");
    info.prjPath = io::ExistingCompanion(shpPath, ".prj");
    if (report::WouldOverwriteInput(shpPath, outputPath)) {
        return report::FailedReport(EngineOutcome::OutputNotWritten,
                                    report::OverwriteRefusedReason(outputPath));
    }

    outcome::Status prepared = plugins.format->Prepare(info);
    if (prepared && plugins.transform != nullptr) {
        prepared = plugins.transform->Prepare(info);
    }
    if (!prepared) {
        return report::FailedReport(EngineOutcome::InputNotReadable, prepared.Error().reason);
    }
    CChunkReader reader(source, needs, ChunkBytes(settings, *plugins.encoder));
    if (needs.recordOrder && reader.CanFollowAnyOrder()) {
        std::vector<std::int32_t> order = plugins.format->RecordOrder();
        if (!order.empty() && !reader.FollowOrder(std::move(order))) {
            return report::FailedReport(EngineOutcome::OutputNotWritten,
                                        "cannot write " + outputPath +
                                            ": the format's order of the records "
                                            "does not list each record once");
        }
    }
    // A transform with nothing to do for this input takes no part at all.
    const bool transforms = plugins.transform != nullptr && plugins.transform->Transforms();
    const unsigned workerCount = WorkerCount(settings);
    std::vector<std::unique_ptr<CChunkWorker>> workers;
    if (outcome::Status made = MakeWorkers(plugins, transforms, workerCount, workers); !made) {
        return report::FailedReport(EngineOutcome::InputNotReadable, made.Error().reason);
    }
    if (transforms) {
        outcome::Result<std::unique_ptr<IVertexTransform>> check =
            plugins.transform->NewTransform();
        if (!check) {
            return report::FailedReport(EngineOutcome::InputNotReadable, check.Error().reason);
        }
        reader.CheckLargeRecordsWith(std::move(check).Value());
    }
    if (needs.dbfRows) {
        reader.OpenTable(info.dbfPath);
    }

    std::unique_ptr<IOutputSink> sink = plugins.sink->NewSink();
    if (!sink->Open(outputPath)) {
        return report::FailedReport(EngineOutcome::OutputNotWritten,
                                    report::NotWrittenReason(outputPath, sink->Error()));
    }
    const std::uint64_t total = source.Shp().Size();
    CByteBudget ownBudget(kBytesInFlight);
    CByteBudget& budget = settings.budget != nullptr ? *settings.budget : ownBudget;
    const PipelineRun run =
        RunPipeline(reader, workers, *sink, ChunksInFlight(settings, workerCount), budget,
                    [&](std::uint64_t done) {
                        if (progress) {
                            progress(std::min(done, total), total);
                        }
                    });
    workers.clear();
    if (run.result == PipelineResult::ReadFailed) {
        sink->Abandon();
        return report::FailedReport(EngineOutcome::InputNotReadable, run.reason);
    }
    if (run.result == PipelineResult::Failed) {
        sink->Abandon();
        return report::FailedReport(EngineOutcome::OutputNotWritten,
                                    "cannot write " + outputPath + ": " + run.reason);
    }
    if (run.result == PipelineResult::WriteFailed || !sink->Commit()) {
        const int error = sink->Error();
        sink->Abandon();
        return report::FailedReport(EngineOutcome::OutputNotWritten,
                                    report::NotWrittenReason(outputPath, error));
    }
    EngineReport report;
    // The reader's count already holds the large records it found untransformable.
    report.untransformedRecords =
        static_cast<int>(reader.UntransformedRecords() + run.untransformedRecords);
    report.skippedRecords = static_cast<int>(reader.SkippedRecords() + run.untransformedRecords);
    if (!reader.ForeignRecords().empty()) {
        report.reason = ForeignRecordsLine(reader.ForeignRecords(), source.Info().shapeType);
    }
    if (report.untransformedRecords > 0) {
        report.reason +=
            (report.reason.empty() ? "" : "; ") + UntransformedLine(report.untransformedRecords);
    }
    report.outcome = report.skippedRecords > 0 ? EngineOutcome::CompletedWithSkippedRecords
                                               : EngineOutcome::Completed;
    if (source.IndexedFromShp()) {
        report.notes.push_back(
            "no usable index (.shx) beside the shapefile: its records were "
            "indexed by reading the .shp through");
    }
    if (reader.RecordsPastTableEnd() > 0) {
        const std::int64_t count = reader.RecordsPastTableEnd();
        report.notes.push_back(
            "the table (.dbf) ends before the rows its header claims: " + std::to_string(count) +
            (count == 1 ? " record past its end has" : " records past its end have") +
            " no values from it");
    }
    plugins.format->AddNotes(report.notes);
    if (plugins.transform != nullptr) {
        plugins.transform->AddNotes(run.failedVertices, report.notes);
    }
    return report;
}

std::vector<std::string> FixedMessagesOf(const EngineReport& report) {
    std::vector<std::string> messages;
    for (const std::string_view message : report::OutcomeMessages(report.outcome)) {
        messages.emplace_back(message);
    }
    return messages;
}

}  // namespace engine
