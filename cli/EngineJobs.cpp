#include "cli/EngineJobs.h"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <memory>
#include <new>

#include "cli/ConversionJobs.h"
#include "cli/MapOutput.h"
#include "cli/PlacemarkCount.h"
#include "crs/CrsTransformFactory.h"
#include "engine/Engine.h"
#include "engine/UsableCores.h"
#include "io/InterruptCleanup.h"
#include "kmz/KmzOutput.h"
#include "platform/ErrorText.h"
#include "regions/RegionsConversion.h"
#include "report/ConversionMessages.h"

namespace cli {

namespace {

// A failure of the program's own (an allocation) is not the input's fault.
ConversionReport NotWritten(const std::string& output, const std::string& why) {
    ConversionReport report;
    report.outcome = ConversionOutcome::OutputNotWritten;
    report.reason = "cannot write " + output + ": " + why;
    return report;
}

// Transformed longitudes and latitudes to 0.1 mm.
constexpr int kTransformedDecimals = 9;

unsigned Budget(unsigned workers) {
    return workers > 0 ? workers : engine::UsableCores();
}

}  // namespace

CEngineJobs::CEngineJobs(const std::vector<ConversionJob>& jobs, unsigned workers,
                         const FullKmlSettings* native, const CartographySettings* map,
                         bool regions, CTerminalProgress& progress)
    : m_jobs(jobs), m_pNative(native), m_pMap(map), m_bRegions(regions), m_progress(progress) {
    const unsigned budget = Budget(workers);
    // Every conversion holds one temporary output that an interruption must be able to remove.
    const std::size_t sideBySide =
        std::min<std::size_t>({budget, jobs.size(), interrupt::kTemporaryFileSlots});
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
    CCrsTransformFactory crs(what.toWgs84 ? CrsMode::ToWgs84 : CrsMode::AsStored, what.sourceCrs,
                             &m_crs);
    // The plain document has six decimals whatever the transform's; --precision rules.
    if (m_pNative != nullptr && m_pNative->coordinates.maxDecimals == CoordinateFormat::kShortest) {
        crs.RoundTransformed(kTransformedDecimals);
    }
    engine::EnginePlugins plugins;
    plugins.transform = &crs;
    KmzPlugins kmz;
    if (IsKmzPath(what.output)) {
        kmz.ApplyTo(plugins);
    }
    JobResult result;
    ConversionReport& report = result.report;
    try {
        const auto progress = [this, job](std::uint64_t done, std::uint64_t total) {
            Progress(job, done, total);
        };
        // A format keeps the state of one conversion.
        std::unique_ptr<CFullKmlFormat> native;
        std::unique_ptr<CMapOutput> map;
        if (m_bRegions && m_pNative != nullptr) {
            regions::RegionsSettings tiles;
            tiles.native = *m_pNative;
            tiles.table = what.table;
            if (m_pMap != nullptr) {
                tiles.map = std::make_shared<CCartography>(*m_pMap);
            }
            tiles.transform = &crs;
            tiles.workers = m_nWorkersEach;
            tiles.budget = &m_budget;
            report = regions::ConvertToRegions(what.input, what.output, tiles, progress);
        } else {
            if (m_pNative != nullptr) {
                FullKmlSettings document = *m_pNative;
                if (m_pMap != nullptr) {
                    map = std::make_unique<CMapOutput>(*m_pMap, IsKmzPath(what.output), kmz,
                                                       document, plugins);
                }
                native = std::make_unique<CFullKmlFormat>(std::move(document));
                if (what.table) {
                    native->UseTable(*what.table);
                }
                plugins.format = native.get();
            }
            // Outermost, so that it sees the text before any encoder compresses or groups it.
            CPlacemarkCounterFactory counter(plugins.encoder);
            plugins.encoder = &counter;
            report =
                engine::ConvertWithEngine(what.input, what.output, settings, plugins, progress);
            result.placemarks = counter.Placemarks();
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
