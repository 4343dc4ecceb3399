#include "regions/RegionsConversion.h"

#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <optional>
#include <string_view>

#include "engine/UsableCores.h"
#include "filter/FilteredFormat.h"
#include "io/MountedFiles.h"
#include "io/OutputFile.h"
#include "regions/GiantShapes.h"
#include "regions/LargeArrays.h"
#include "regions/RegionArchive.h"
#include "regions/ShapeIndex.h"
#include "regions/ShapeSpill.h"
#include "regions/TileStyling.h"
#include "regions/TileTree.h"
#include "report/ConversionReasons.h"

namespace regions {

namespace {

// The spill mapped read-only for the index and the tiles to read; nothing when it cannot be.
class CMappedSpill {
public:
    explicit CMappedSpill(int fd) {
        struct stat info {};
        if (fd >= 0 && fstat(fd, &info) == 0 && info.st_size > 0) {
            m_nSize = static_cast<std::uint64_t>(info.st_size);
            // Every page is read, first by the index in order: one fault for all of them is
            // cheaper than one a page.
            void* data = mmap(nullptr, m_nSize, PROT_READ, MAP_SHARED | MAP_POPULATE, fd, 0);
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
    std::uint64_t m_nSize = 0;
};

fullkml::FullKmlSettings NativeSettings(const RegionsSettings& settings) {
    fullkml::FullKmlSettings native = settings.native;
    if (settings.map != nullptr) {
        native.styling = std::make_shared<CTileStylingFactory>(settings.map);
        native.target.archive = true;
    }
    return native;
}

// The class folders of the map, empty, each with its class's colour in the places panel:
// the placemarks themselves lie in the tiles.
std::string LegendText(const cartography::CStyledPlacemarks& styling) {
    std::string legend;
    for (const cartography::FolderItem& item : styling.Layout()) {
        legend.append(item.text);
    }
    return legend;
}

// Seconds since the last call (or since it was made).
class CStepClock {
public:
    double Lap() {
        const auto now = std::chrono::steady_clock::now();
        const std::chrono::duration<double> took = now - m_last;
        m_last = now;
        return took.count();
    }

private:
    std::chrono::steady_clock::time_point m_last = std::chrono::steady_clock::now();
};

// One progress through the reading pass and then the tiles, in the engine's units: the bytes
// of the input read, then as many again for every kTileShare of the tiles written.
class CRegionsProgress {
public:
    explicit CRegionsProgress(const engine::EngineProgressFn& progress) : m_progress(progress) {}

    engine::EngineProgressFn Reading() {
        if (!m_progress) {
            return {};
        }
        return [this](std::uint64_t done, std::uint64_t total) {
            m_nInput = total;
            m_progress(done, Total());
        };
    }
    TileProgressFn Tiles() {
        if (!m_progress) {
            return {};
        }
        return [this](std::size_t written, std::size_t count) {
            const std::uint64_t span = std::max<std::uint64_t>(m_nInput, 1);
            m_progress(span + kTileShare * span * written / std::max<std::size_t>(count, 1),
                       Total());
        };
    }

private:
    // The tiles take about three times as long as the reading pass.
    static constexpr std::uint64_t kTileShare = 3;

    std::uint64_t Total() const { return std::max<std::uint64_t>(m_nInput, 1) * (1 + kTileShare); }

    const engine::EngineProgressFn& m_progress;
    std::uint64_t m_nInput = 0;
};

// Converts the input into an archive of its own at kmzPath, or with tree into one tree of a
// shared archive.
report::ConversionReport ConvertTiles(const std::string& shpPath, const std::string& kmzPath,
                                      const RegionsSettings& settings, SharedTree* tree,
                                      const engine::EngineProgressFn& progress) {
    CRegionsProgress shown(progress);
    RegionTimings timings;
    CStepClock clock;
    // Of an archive of its own only.
    io::COutputFile output;
    CShapeSpillFormat format(NativeSettings(settings));
    if (settings.table) {
        format.UseTable(*settings.table);
    }
    CSpillSinkFactory sinks(tree == nullptr ? &output : nullptr);
    engine::EnginePlugins plugins;
    plugins.format = &format;
    std::optional<filter::CFilteredFormat> filtered;
    if (settings.filter != nullptr) {
        filtered.emplace(format, *settings.filter);
        plugins.format = &*filtered;
    }
    plugins.transform = settings.transform;
    plugins.sink = &sinks;
    engine::EngineSettings engineSettings;
    engineSettings.workers = settings.workers;
    engineSettings.budget = settings.budget;
    report::ConversionReport report =
        engine::ConvertWithEngine(shpPath, kmzPath, engineSettings, plugins, shown.Reading());
    if (report.outcome != report::ConversionOutcome::Completed &&
        report.outcome != report::ConversionOutcome::CompletedWithSkippedRecords) {
        return report;
    }
    timings.read = clock.Lap();
    CSpillSink* spill = sinks.Sink();
    const CMappedSpill mapped(spill != nullptr ? spill->Descriptor() : -1);
    std::vector<ShapeEntry> entries;
    // One entry a record at most, and a record takes some bytes of the spill at least.
    constexpr std::uint64_t kLeastRecordBytes = 14;
    ReserveOnHugePages(entries,
                       static_cast<std::size_t>(std::min<std::uint64_t>(
                           static_cast<std::uint64_t>(std::max(format.Source().recordCount, 0)),
                           mapped.Bytes().size() / kLeastRecordBytes)));
    const unsigned workers = settings.workers > 0 ? settings.workers : engine::UsableCores();
    if (spill == nullptr ||
        !(mapped.Bytes().empty()
              ? IndexSpill(spill->Descriptor(), entries)
              : IndexSpill(mapped.Bytes(), entries, spill->RecordStarts(), workers))) {
        output.Abandon();
        return report::FailedReport(report::ConversionOutcome::OutputNotWritten,
                                    report::NotWrittenReason(kmzPath, 0));
    }
    timings.index = clock.Lap();
    const CutOutcome cut = CutGiantShapes(spill->Descriptor(), entries, settings.limits, workers);
    if (!cut.written) {
        output.Abandon();
        return report::FailedReport(report::ConversionOutcome::OutputNotWritten,
                                    report::NotWrittenReason(kmzPath, cut.error));
    }
    // The pieces of cut shapes lie past the end of the first mapping.
    std::optional<CMappedSpill> grown;
    if (!entries.empty() && entries.back().offset + entries.back().length > mapped.Bytes().size()) {
        grown.emplace(spill->Descriptor());
    }
    const std::string_view spilled = grown ? grown->Bytes() : mapped.Bytes();
    timings.cut = clock.Lap();
    const TilePlan plan = PlanTiles(entries, settings.limits, workers);
    const std::vector<ThinnedOrder> thinning = PlanThinning(plan, settings.limits, workers);
    timings.plan = clock.Lap();
    const cartography::CStyledPlacemarks* styling =
        settings.map != nullptr ? settings.map->Styling() : nullptr;
    const TileNames names = tree != nullptr ? tree->names : TileNames();
    // The tiles below doc.kml name the icons of files/ beside it from their own folder.
    const std::string rootHeader = format.Document().HeaderWith({cut.polygonPieces, {}});
    const std::string tileHeader = format.Document().HeaderWith({cut.polygonPieces, names.Top()});
    const std::string legend = styling != nullptr ? LegendText(*styling) : std::string();
    // A tree of several has its root in its folder too.
    const TileSources sources{plan,
                              thinning,
                              entries,
                              format.Document(),
                              settings.limits,
                              spill->Descriptor(),
                              spilled,
                              names.rootIsDocument ? rootHeader : tileHeader,
                              tileHeader,
                              legend,
                              names};
    std::vector<kmz::ZipStoredFile> icons =
        styling != nullptr ? styling->IconFiles() : std::vector<kmz::ZipStoredFile>();
    ArchiveResult written;
    if (tree != nullptr) {
        written =
            WriteTileEntries(sources, tree->zip, false, workers, tree->modified, shown.Tiles());
        std::move(icons.begin(), icons.end(), std::back_inserter(tree->icons));
    } else {
        written = WriteRegionArchive(sources, output.GetFile(), workers, InputTime(shpPath), icons,
                                     shown.Tiles());
    }
    timings.archive = clock.Lap();
    if (settings.figures != nullptr) {
        *settings.figures = written.levels;
    }
    if (settings.timings != nullptr) {
        *settings.timings = timings;
    }
    if (!written.written) {
        output.Abandon();
        return report::FailedReport(report::ConversionOutcome::OutputNotWritten,
                                    report::NotWrittenReason(kmzPath, written.error));
    }
    if (tree == nullptr && !output.Commit()) {
        return report::FailedReport(report::ConversionOutcome::OutputNotWritten,
                                    report::NotWrittenReason(kmzPath, output.Error()));
    }
    return report;
}

}  // namespace

std::time_t InputTime(const std::string& shpPath) {
    struct stat info {};
    return stat(io::SystemPath(shpPath).c_str(), &info) == 0 ? info.st_mtime : 0;
}

report::ConversionReport ConvertToRegions(const std::string& shpPath, const std::string& kmzPath,
                                          const RegionsSettings& settings,
                                          const engine::EngineProgressFn& progress) {
    return ConvertTiles(shpPath, kmzPath, settings, nullptr, progress);
}

report::ConversionReport ConvertIntoTree(const std::string& shpPath, const std::string& archivePath,
                                         const RegionsSettings& settings, SharedTree& tree,
                                         const engine::EngineProgressFn& progress) {
    return ConvertTiles(shpPath, archivePath, settings, &tree, progress);
}

}  // namespace regions
