#include "cli/CombinedJobs.h"

#include <algorithm>

#include "cli/CombinedOutput.h"
#include "cli/ConversionJobs.h"
#include "cli/EngineJobs.h"
#include "cli/FolderPartFormat.h"
#include "cli/ReportLines.h"
#include "encoding/XmlText.h"
#include "engine/FileSink.h"
#include "fullkml/FullKmlFormat.h"
#include "io/PathHelpers.h"
#include "kmz/KmzOutput.h"
#include "report/ConversionReasons.h"

namespace cli {

namespace {

class CPlainEncoders final : public engine::IChunkEncoderFactory {
public:
    std::unique_ptr<engine::IChunkEncoder> NewEncoder() override {
        return std::make_unique<engine::CIdentityEncoder>();
    }
};

// The native document's head around its inputs' folders: its name, its one style and every
// input's Schema, which KML allows in the Document only.
std::string NativeHead(std::vector<ConversionJob>& jobs, const CliOptions& options,
                       const std::string& name) {
    std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
    head.append("<kml xmlns=\"http://www.opengis.net/kml/2.2\">\r\n<Document>\r\n<name>");
    AppendXmlEscaped(name, head);
    head.append("</name>\r\n");
    AppendStyle(options.document.style, head);
    if (!options.document.attributes) {
        return head;
    }
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        FullKmlSettings settings = options.document;
        settings.schemaId = CombinedSchemaId(i);
        settings.folderPart = true;
        head += SchemaBlockFor(settings, DescribedTable(jobs[i], options), jobs[i].input);
    }
    return head;
}

}  // namespace

int RunCombined(std::vector<ConversionJob>& jobs, const CliOptions& options,
                CTerminalProgress& progress) {
    const bool archive = IsKmzPath(options.combine);
    KmzPlugins kmz;
    CPlainEncoders plain;
    engine::CFileSinkFactory files;
    CCombinedOutput output(archive ? static_cast<engine::IChunkEncoderFactory&>(kmz.encoder)
                                   : plain,
                           archive ? static_cast<engine::IOutputSinkFactory&>(kmz.sink) : files);
    const std::string name = DocumentNameForPath(options.combine);
    const std::string head = options.nativeGeometry ? NativeHead(jobs, options, name)
                                                    : CombinedLinesHead(name);
    if (!output.Open(options.combine, head)) {
        progress.PrintLine(NotWrittenReason(options.combine, output.ErrorNumber()));
        return kExitOutputFailed;
    }
    int status = kExitOk;
    {
        CEngineJobs running(jobs, options.jobs,
                            options.nativeGeometry ? &options.document : nullptr, nullptr, false,
                            options.where != nullptr, &output, progress);
        const bool prefixed = jobs.size() > 1;
        for (std::size_t index = 0; index < jobs.size() && status == kExitOk; ++index) {
            const std::string input = GetFileName(jobs[index].input);
            const ConversionReport report = running.WaitFor(index, input);
            status = std::max(status, ExitStatusOf(report.outcome));
            for (const ReportLine& line : ReportLines(report)) {
                if (!options.quiet || line.problem) {
                    running.PrintLine(prefixed ? input + ": " + line.text : line.text);
                }
            }
        }
    }
    if (status != kExitOk) {
        output.Abandon();
        return status;
    }
    const std::string tail = options.nativeGeometry ? std::string(CFullDocument::kFooter)
                                                    : CombinedLinesTail();
    if (!output.Commit(tail)) {
        progress.PrintLine(NotWrittenReason(options.combine, output.ErrorNumber()));
        return kExitOutputFailed;
    }
    return kExitOk;
}

}  // namespace cli
