/*
 * Converts several inputs into one document or one archive of tiles. RunCombined writes the head,
 * runs the jobs so that each adds its part to the shared output, and commits with the tail only
 * when every input succeeded; with --regions the parts go to a CRegionTrees instead. Styles and
 * schemas belong to the head, so the tables are looked at once before the jobs start. ReportInputs
 * waits for the jobs in input order and stops at the first failure, after which the whole output
 * is abandoned.
 */
#include "cli/CombinedJobs.h"

#include <algorithm>

#include "cartography/Cartography.h"
#include "cli/CombinedOutput.h"
#include "cli/ConversionJobs.h"
#include "cli/EngineJobs.h"
#include "cli/FolderPartFormat.h"
#include "cli/ReportLines.h"
#include "encoding/XmlText.h"
#include "engine/FileSink.h"
#include "engine/ShapefileSource.h"
#include "fullkml/FullKmlFormat.h"
#include "io/Companions.h"
#include "io/PathHelpers.h"
#include "kmz/KmzOutput.h"
#include "regions/RegionTrees.h"
#include "report/ConversionReasons.h"

namespace cli {

namespace {

class CPlainEncoders final : public engine::IChunkEncoderFactory {
public:
    // Takes the KMZ encoder's place for a .kml output, so that the combined output works through
    // one interface either way.
    std::unique_ptr<engine::IChunkEncoder> NewEncoder() override {
        return std::make_unique<engine::CIdentityEncoder>();
    }
};

// The shared styles of the job's map, as its conversion will make them: from the classes of
// its table, with the ids of the input at index. Empty for an input that cannot be read,
// whose conversion then fails.
std::string MapStyles(ConversionJob& job, std::size_t index, const CliOptions& options) {
    // Only called when options.map is set, since it is dereferenced below. Opens the input on its
    // own, because the styles are needed in the head before any job runs.
    engine::CShapefileSource source;
    if (source.Open(job.input) != engine::SourceOpen::Opened) {
        return {};
    }
    engine::SourceInfo info = source.Info();
    info.dbfPath = io::ExistingCompanion(job.input, ".dbf");
    cartography::CCartography cartography(MapSettingsFor(*options.map, job));
    fullkml::StylingTarget target;
    target.archive = kmz::IsKmzPath(options.combine);
    // The prefix is made from the input's position, so the job at the same index has to use the
    // same one for its placemarks to find these styles.
    target.idPrefix = CombinedIdPrefix(index);
    std::string reason;
    const std::unique_ptr<fullkml::IPlacemarkStyling> styling =
        cartography.Prepare(info, DescribedTable(job, options), target, reason);
    std::string styles;
    // Without a styling the input adds no styles; reason is not printed here.
    if (styling != nullptr) {
        styling->AppendStyles(styles);
    }
    return styles;
}

// The native document's head around its inputs' folders: its name, its styles (the one style,
// or every input's map styles) and every input's Schema, which KML takes from the Document
// only.
std::string NativeHead(std::vector<ConversionJob>& jobs, const CliOptions& options,
                       const std::string& name) {
    // Leaves the Document element open for the folders, so the footer has to follow at the end.
    std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
    head.append("<kml xmlns=\"http://www.opengis.net/kml/2.2\">\r\n<Document>\r\n<name>");
    encoding::AppendXmlEscaped(name, head);
    head.append("</name>\r\n");
    if (options.map) {
        for (std::size_t i = 0; i < jobs.size(); ++i) {
            head += MapStyles(jobs[i], i, options);
        }
    } else {
        fullkml::AppendStyle(options.document.style, head);
    }
    if (!options.document.attributes) {
        return head;
    }
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        // A copy per input, since the schema id differs for each and options is shared by all.
        fullkml::FullKmlSettings settings = options.document;
        settings.schemaId = CombinedSchemaId(i);
        settings.folderPart = true;
        head += fullkml::SchemaBlockFor(settings, DescribedTable(jobs[i], options), jobs[i].input);
    }
    return head;
}

// Waits for every job in order, printing each report's lines, until one fails; the status of
// that failure, or kExitOk.
int ReportInputs(CEngineJobs& running, const std::vector<ConversionJob>& jobs,
                 const CliOptions& options) {
    int status = kExitOk;
    // The status test ends the loop after the first failure, so later inputs get no report lines.
    for (std::size_t index = 0; index < jobs.size() && status == kExitOk; ++index) {
        const std::string archived = ArchivedInputName(jobs[index].input, options);
        // ArchivedInputName gives an empty text for an ordinary file, which then goes by its file
        // name.
        const JobResult result = running.WaitFor(
            index, archived.empty() ? io::GetFileName(jobs[index].input) : archived);
        status = std::max(status, ExitStatusOf(result.report.outcome));
        ReportContext context{jobs[index].input, jobs[index].output, result.placemarks,
                              !options.nativeGeometry};
        // One input's success does not finish the document; that takes the commit after all of
        // them.
        context.outputComplete = false;
        context.name = archived;
        for (const ReportLine& line : ReportLines(result.report, context)) {
            if (!options.quiet || line.problem) {
                running.PrintLine(line.text);
            }
        }
    }
    return status;
}

void PrintBatchLine(const std::vector<ConversionJob>& jobs, const CliOptions& options,
                    CTerminalProgress& progress) {
    if (jobs.size() > 1 && !options.quiet) {
        // Reached only when every job succeeded, so both counts are the same.
        progress.PrintLine(BatchLine(jobs.size(), jobs.size()).text);
    }
}

// --combine with --regions: every input a tree of tiles in the one archive.
int RunCombinedRegions(std::vector<ConversionJob>& jobs, const CliOptions& options,
                       CTerminalProgress& progress) {
    std::vector<std::string> inputs;
    inputs.reserve(jobs.size());
    for (const ConversionJob& job : jobs) {
        inputs.push_back(job.input);
    }
    regions::CRegionTrees trees;
    if (!trees.Open(options.combine, inputs)) {
        progress.PrintLine(report::NotWrittenReason(options.combine, trees.ErrorNumber()));
        return kExitOutputFailed;
    }
    int status = kExitOk;
    {
        // The inner block destroys the engine before the trees are abandoned or committed.
        CEngineJobs running(jobs, options.jobs, &options.document,
                            options.map ? &*options.map : nullptr, true, options.where != nullptr,
                            nullptr, progress, &trees);
        status = ReportInputs(running, jobs, options);
    }
    if (status != kExitOk) {
        trees.Abandon();
        return status;
    }
    if (!trees.Commit()) {
        progress.PrintLine(report::NotWrittenReason(options.combine, trees.ErrorNumber()));
        return kExitOutputFailed;
    }
    PrintBatchLine(jobs, options, progress);
    return kExitOk;
}

}  // namespace

int RunCombined(std::vector<ConversionJob>& jobs, const CliOptions& options,
                CTerminalProgress& progress) {
    if (options.regions) {
        return RunCombinedRegions(jobs, options, progress);
    }
    // The output's ending alone chooses between archive and plain document.
    const bool archive = kmz::IsKmzPath(options.combine);
    kmz::KmzPlugins kmz;
    CPlainEncoders plain;
    // Asked once the document is complete, by then with every input's icons.
    const CCombinedOutput* icons = nullptr;
    // The sink is needed to build output, yet its callback needs output. The pointer is captured
    // by reference and set once output exists, so it must not be called earlier.
    kmz.sink.SetStoredFiles([&icons] { return icons->StoredFiles(); });
    engine::CFileSinkFactory files;
    // The casts give both arms of each choice one common type. The factories are declared before
    // output and so outlive it.
    CCombinedOutput output(
        archive ? static_cast<engine::IChunkEncoderFactory&>(kmz.encoder) : plain,
        archive ? static_cast<engine::IOutputSinkFactory&>(kmz.sink) : files);
    icons = &output;
    const std::string name = fullkml::DocumentNameForPath(options.combine);
    const std::string head =
        options.nativeGeometry ? NativeHead(jobs, options, name) : CombinedLinesHead(name);
    if (!output.Open(options.combine, head)) {
        progress.PrintLine(report::NotWrittenReason(options.combine, output.ErrorNumber()));
        return kExitOutputFailed;
    }
    int status = kExitOk;
    {
        // A null document here means the plain document of lines.
        CEngineJobs running(jobs, options.jobs,
                            options.nativeGeometry ? &options.document : nullptr,
                            options.map ? &*options.map : nullptr, false, options.where != nullptr,
                            &output, progress);
        status = ReportInputs(running, jobs, options);
    }
    // One failed input gives up the document for all of them.
    if (status != kExitOk) {
        output.Abandon();
        return status;
    }
    // Has to follow the same flag as the head, or the elements opened there would not be closed.
    const std::string tail =
        options.nativeGeometry ? std::string(fullkml::CFullDocument::kFooter) : CombinedLinesTail();
    if (!output.Commit(tail)) {
        progress.PrintLine(report::NotWrittenReason(options.combine, output.ErrorNumber()));
        return kExitOutputFailed;
    }
    PrintBatchLine(jobs, options, progress);
    return kExitOk;
}

}  // namespace cli
