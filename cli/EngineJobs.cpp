#include "cli/EngineJobs.h"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <memory>
#include <new>

#include "cli/CombinedOutput.h"
#include "cli/ConversionJobs.h"
#include "cli/FolderPartFormat.h"
#include "cli/MapOutput.h"
#include "cli/PlacemarkCount.h"
#include "crs/CrsTransformFactory.h"
#include "engine/Engine.h"
#include "engine/KmlLinesFormat.h"
#include "engine/UsableCores.h"
#include "filter/FilteredFormat.h"
#include "io/Companions.h"
#include "io/InterruptCleanup.h"
#include "kmz/KmzOutput.h"
#include "platform/ErrorText.h"
#include "regions/RegionTrees.h"
#include "regions/RegionsConversion.h"
#include "report/ConversionMessages.h"

namespace cli {

namespace {

// A failure of the program's own (an allocation) is not the input's fault.
report::ConversionReport NotWritten(const std::string& output, const std::string& why) {
    return report::FailedReport(report::ConversionOutcome::OutputNotWritten,
                                "cannot write " + output + ": " + why);
}

// Transformed longitudes and latitudes to 0.1 mm.
constexpr int kTransformedDecimals = 9;

unsigned Budget(unsigned workers) {
    return workers > 0 ? workers : engine::UsableCores();
}

}  // namespace

cartography::CartographySettings MapSettingsFor(const cartography::CartographySettings& map,
                                                const ConversionJob& job) {
    cartography::CartographySettings settings = map;
    if (job.filter) {
        auto test = std::make_shared<filter::CRecordTest>(*job.filter);
        settings.keepsRow = [test, filter = job.filter](std::string_view row) {
            return test->Keeps(row);
        };
    }
    return settings;
}

std::string CombinedSchemaId(std::size_t index) {
    return "attributes" + std::to_string(index + 1);
}

std::string CombinedIdPrefix(std::size_t index) {
    return "layer" + std::to_string(index + 1) + "-";
}

CEngineJobs::CEngineJobs(const std::vector<ConversionJob>& jobs, unsigned workers,
                         const fullkml::FullKmlSettings* native,
                         const cartography::CartographySettings* map, bool regions, bool filtered,
                         CCombinedOutput* combined, CTerminalProgress& progress,
                         regions::CRegionTrees* trees)
    : m_jobs(jobs),
      m_pNative(native),
      m_pMap(map),
      m_bRegions(regions),
      m_bFiltered(filtered),
      m_pCombined(combined),
      m_pTrees(trees),
      m_progress(progress) {
    const unsigned budget = Budget(workers);
    // Every conversion holds one temporary output that an interruption must be able to remove.
    // The jobs of one combined output write into it one after the other.
    const std::size_t sideBySide =
        std::min<std::size_t>({budget, jobs.size(), io::interrupt::kTemporaryFileSlots,
                               combined != nullptr || trees != nullptr ? 1 : jobs.size()});
    if (sideBySide == 0) {
        return;
    }
    m_nWorkersEach = std::max(1u, budget / static_cast<unsigned>(sideBySide));
    // Where no more threads may be started (a limit on processes or tasks), the ones running
    // take every job; without any, WaitFor converts each job itself. A result is small: every
    // job may be done before it is waited for.
    pool::OrderedSteps<JobResult> steps;
    steps.work = [this](JobResult& result, std::uint64_t job, unsigned) {
        result = Convert(static_cast<std::size_t>(job));
    };
    m_pool = std::make_unique<pool::COrderedPool<JobResult>>(
        pool::PoolShape{jobs.size(), static_cast<unsigned>(sideBySide), jobs.size()},
        std::move(steps));
}

// Jobs not started yet are not started any more; those running are waited for.
CEngineJobs::~CEngineJobs() = default;

JobResult CEngineJobs::Convert(std::size_t job) {
    const ConversionJob& what = m_jobs[job];
    engine::EngineSettings settings;
    settings.workers = m_nWorkersEach;
    settings.budget = &m_budget;
    // Without --to-wgs84 this transforms nothing and only names a projected system.
    crs::CCrsTransformFactory crs(what.toWgs84 ? crs::CrsMode::ToWgs84 : crs::CrsMode::AsStored,
                                  what.sourceCrs, &m_crs);
    // The plain document has six decimals whatever the transform's; --precision rules.
    if (m_pNative != nullptr &&
        m_pNative->coordinates.maxDecimals == fullkml::CoordinateFormat::kShortest) {
        crs.RoundTransformed(kTransformedDecimals);
    }
    engine::EnginePlugins plugins;
    plugins.transform = &crs;
    kmz::KmzPlugins kmz;
    if (kmz::IsKmzPath(what.output)) {
        kmz.ApplyTo(plugins);
    }
    if (m_pCombined != nullptr) {
        plugins.encoder = &m_pCombined->PartEncoders();
        plugins.sink = &m_pCombined->PartSinks();
    }
    JobResult result;
    report::ConversionReport& report = result.report;
    if (m_bFiltered && !what.filter) {
        // The check left the input to the conversion: a table that cannot be read is reported
        // here, a missing input by the engine.
        const std::string reason =
            io::UnreadableCompanionReason(io::CompanionPath(what.input, ".dbf"));
        if (!reason.empty()) {
            report = report::FailedReport(report::ConversionOutcome::InputNotReadable, reason);
            return result;
        }
    }
    try {
        const auto progress = [this, job](std::uint64_t done, std::uint64_t total) {
            Progress(job, done, total);
        };
        // A format keeps the state of one conversion.
        std::unique_ptr<fullkml::CFullKmlFormat> native;
        std::unique_ptr<CMapOutput> map;
        if (m_bRegions && m_pNative != nullptr) {
            regions::RegionsSettings tiles;
            tiles.native = *m_pNative;
            tiles.table = what.table;
            if (m_pMap != nullptr) {
                tiles.map =
                    std::make_shared<cartography::CCartography>(MapSettingsFor(*m_pMap, what));
            }
            tiles.filter = what.filter.get();
            tiles.transform = &crs;
            tiles.workers = m_nWorkersEach;
            tiles.budget = &m_budget;
            if (m_pTrees != nullptr) {
                tiles.native.schemaId = CombinedSchemaId(job);
                tiles.native.target.idPrefix = CombinedIdPrefix(job);
                report = m_pTrees->AddTree(job, tiles, progress);
            } else {
                report = regions::ConvertToRegions(what.input, what.output, tiles, progress);
            }
        } else {
            if (m_pNative != nullptr) {
                fullkml::FullKmlSettings document = *m_pNative;
                if (m_pCombined != nullptr) {
                    document.folderPart = true;
                    document.schemaId = CombinedSchemaId(job);
                    document.target.idPrefix = CombinedIdPrefix(job);
                }
                if (m_pMap != nullptr) {
                    map = std::make_unique<CMapOutput>(MapSettingsFor(*m_pMap, what),
                                                       kmz::IsKmzPath(what.output), kmz, document,
                                                       plugins);
                }
                native = std::make_unique<fullkml::CFullKmlFormat>(std::move(document));
                if (what.table) {
                    native->UseTable(*what.table);
                }
                plugins.format = native.get();
            }
            engine::CKmlLinesFormat lines;
            std::optional<CFolderPartFormat> folder;
            if (m_pCombined != nullptr && plugins.format == nullptr) {
                folder.emplace(lines, fullkml::DocumentNameForPath(what.input));
                plugins.format = &*folder;
            }
            std::optional<filter::CFilteredFormat> filtered;
            if (what.filter) {
                filtered.emplace(plugins.format != nullptr ? *plugins.format : lines, *what.filter);
                plugins.format = &*filtered;
            }
            // Outermost, so that it sees the text before any encoder compresses or groups it.
            CPlacemarkCounterFactory counter(plugins.encoder);
            plugins.encoder = &counter;
            report =
                engine::ConvertWithEngine(what.input, what.output, settings, plugins, progress);
            result.placemarks = counter.Placemarks();
            if (m_pCombined != nullptr && map != nullptr) {
                m_pCombined->AddStoredFiles(map->IconFiles());
            }
        }
    } catch (const std::bad_alloc&) {
        report = NotWritten(what.output, ErrorText(ENOMEM));
    } catch (const std::exception& e) {
        report = NotWritten(what.output, e.what());
    }
    return result;
}

void CEngineJobs::Progress(std::size_t job, std::uint64_t done, std::uint64_t total) {
    const int percent = total > 0 ? static_cast<int>(done * 100 / total) : 100;
    std::lock_guard lock(m_mutex);
    if (job == m_nShownJob) {
        m_progress.ShowPercent(percent);
    }
}

JobResult CEngineJobs::WaitFor(std::size_t index, const std::string& name) {
    {
        std::lock_guard lock(m_mutex);
        m_nShownJob = index;
        m_progress.Begin(name);
    }
    // Jobs are waited for in order, so the next result is this one's.
    JobResult* done = m_pool->Next();
    JobResult result;
    if (done != nullptr) {
        result = std::move(*done);
        m_pool->Done();
    } else {
        result.report = NotWritten(m_jobs[index].output, "not converted");
    }
    std::lock_guard lock(m_mutex);
    m_progress.End();
    return result;
}

void CEngineJobs::PrintLine(const std::string& text) {
    std::lock_guard lock(m_mutex);
    m_progress.PrintLine(text);
}

}  // namespace cli
