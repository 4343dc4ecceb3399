#include "regions/RegionsConversion.h"

#include <sys/mman.h>
#include <sys/stat.h>

#include "engine/UsableCores.h"
#include "io/OutputFile.h"
#include "regions/GiantShapes.h"
#include "regions/PieceStyles.h"
#include "regions/RegionArchive.h"
#include "regions/ShapeIndex.h"
#include "regions/ShapeSpill.h"
#include "regions/TileStyling.h"
#include "regions/TileTree.h"
#include "report/ConversionReasons.h"

namespace regions {

namespace {

ConversionReport Failed(ConversionOutcome outcome, std::string reason) {
    ConversionReport report;
    report.outcome = outcome;
    report.reason = std::move(reason);
    return report;
}

// The input's own time: the archive's entries carry it, so that the same input gives the same
// bytes on every run.
std::time_t InputTime(const std::string& shpPath) {
    struct stat info {};
    return stat(shpPath.c_str(), &info) == 0 ? info.st_mtime : 0;
}

// The spill mapped read-only for the tiles to read; nothing when it cannot be.
class CMappedSpill {
public:
    CMappedSpill(int fd, std::uint64_t size) : m_nSize(size) {
        if (size > 0) {
            void* data = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
            m_pData = data != MAP_FAILED ? data : nullptr;
        }
    }
    ~CMappedSpill() {
        if (m_pData != nullptr) {
            munmap(m_pData, m_nSize);
        }
    }
    CMappedSpill(const CMappedSpill&) = delete;
    CMappedSpill& operator=(const CMappedSpill&) = delete;
    std::string_view Bytes() const {
        return m_pData != nullptr ? std::string_view(static_cast<const char*>(m_pData), m_nSize)
                                  : std::string_view();
    }

private:
    void* m_pData = nullptr;
    std::uint64_t m_nSize;
};

FullKmlSettings NativeSettings(const RegionsSettings& settings) {
    FullKmlSettings native = settings.native;
    if (settings.map != nullptr) {
        native.styling = std::make_shared<CTileStylingFactory>(settings.map);
        native.target.archive = true;
    }
    return native;
}

// doc.kml's header for a tile in tiles/: the icons lie in files/ beside doc.kml. Attribute
// text never holds a raw '<', so only the styles' icons match.
std::string TileFolderHeader(std::string header) {
    constexpr std::string_view kIcon = "<Icon><href>files/";
    constexpr std::string_view kTileIcon = "<Icon><href>../files/";
    for (std::size_t at = header.find(kIcon); at != std::string::npos;
         at = header.find(kIcon, at + kTileIcon.size())) {
        header.replace(at, kIcon.size(), kTileIcon);
    }
    return header;
}

// The class folders of the map, empty, each with its class's colour in the places panel:
// the placemarks themselves lie in the tiles.
std::string LegendText(const CStyledPlacemarks& styling) {
    std::string legend;
    for (const FolderItem& item : styling.Layout()) {
        legend.append(item.text);
    }
    return legend;
}

std::vector<ZipStoredFile> StoredIcons(const CStyledPlacemarks& styling) {
    std::vector<ZipStoredFile> files;
    for (ArchiveFile& file : styling.IconFiles()) {
        files.push_back({std::move(file.name), std::move(file.bytes)});
    }
    return files;
}

}  // namespace

ConversionReport ConvertToRegions(const std::string& shpPath, const std::string& kmzPath,
                                  const RegionsSettings& settings,
                                  const engine::EngineProgressFn& progress) {
    COutputFile output;
    CShapeSpillFormat format(NativeSettings(settings));
    if (settings.table) {
        format.UseTable(*settings.table);
    }
    CSpillSinkFactory sinks(output);
    engine::EnginePlugins plugins;
    plugins.format = &format;
    plugins.transform = settings.transform;
    plugins.sink = &sinks;
    engine::EngineSettings engineSettings;
    engineSettings.workers = settings.workers;
    engineSettings.budget = settings.budget;
    ConversionReport report =
        engine::ConvertWithEngine(shpPath, kmzPath, engineSettings, plugins, progress);
    if (report.outcome != ConversionOutcome::Completed &&
        report.outcome != ConversionOutcome::CompletedWithSkippedRecords) {
        return report;
    }
    CSpillSink* spill = sinks.Sink();
    std::vector<ShapeEntry> entries;
    std::string reason;
    if (spill == nullptr || !IndexSpill(spill->Descriptor(), entries, reason)) {
        output.Abandon();
        return Failed(ConversionOutcome::OutputNotWritten, NotWrittenReason(kmzPath, 0));
    }
    const unsigned workers = settings.workers > 0 ? settings.workers : engine::UsableCores();
    const CutOutcome cut = CutGiantShapes(spill->Descriptor(), entries, settings.limits, workers);
    if (!cut.written) {
        output.Abandon();
        return Failed(ConversionOutcome::OutputNotWritten, NotWrittenReason(kmzPath, cut.error));
    }
    const TilePlan plan = PlanTiles(entries, settings.limits);
    const CMappedSpill mapped(spill->Descriptor(),
                              entries.empty() ? 0 : entries.back().offset + entries.back().length);
    const CStyledPlacemarks* styling = settings.map != nullptr ? settings.map->Styling() : nullptr;
    const std::string rootHeader = cut.polygonPieces ? WithPieceStyles(format.Document().Header())
                                                     : format.Document().Header();
    const std::string tileHeader = TileFolderHeader(rootHeader);
    const std::string legend = styling != nullptr ? LegendText(*styling) : std::string();
    const TileSources sources{
        plan,           entries,    format.Document(), settings.limits, spill->Descriptor(),
        mapped.Bytes(), rootHeader, tileHeader,        legend};
    const ArchiveResult written = WriteRegionArchive(
        sources, output.GetFile(), workers, InputTime(shpPath),
        styling != nullptr ? StoredIcons(*styling) : std::vector<ZipStoredFile>());
    if (settings.figures != nullptr) {
        *settings.figures = written.levels;
    }
    if (!written.written) {
        output.Abandon();
        return Failed(ConversionOutcome::OutputNotWritten,
                      NotWrittenReason(kmzPath, written.error));
    }
    if (!output.Commit()) {
        return Failed(ConversionOutcome::OutputNotWritten,
                      NotWrittenReason(kmzPath, output.GetError()));
    }
    return report;
}

}  // namespace regions
