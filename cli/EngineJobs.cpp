#include "cli/EngineJobs.h"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <memory>
#include <new>
#include <system_error>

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
    : m_jobs(jobs),
      m_pNative(native),
      m_pMap(map),
      m_bRegions(regions),
      m_progress(progress),
      m_reports(jobs.size()) {
    const unsigned budget = Budget(workers);
    // Every conversion holds one temporary output that an interruption must be able to remove.
    const std::size_t sideBySide =
        std::min<std::size_t>({budget, jobs.size(), interrupt::kTemporaryFileSlots});
    if (sideBySide == 0) {
        return;
    }
    m_nWorkersEach = std::max(1u, budget / static_cast<unsigned>(sideBySide));
    for (std::size_t i = 0; i < sideBySide; ++i) {
        // Where no more threads may be started (a limit on processes or tasks), the ones
        // running take every job; without any, WaitFor converts each job itself.
        try {
            m_threads.emplace_back([this] {
                while (ConvertNext()) {
                }
            });
        } catch (const std::system_error&) {
            break;
        }
    }
}

CEngineJobs::~CEngineJobs() {
    {
        // Jobs not started yet are not started any more.
        std::lock_guard lock(m_mutex);
        m_nNextJob = m_jobs.size();
    }
    for (std::thread& thread : m_threads) {
        thread.join();
    }
}

bool CEngineJobs::ConvertNext() {
    std::size_t job = 0;
    {
        std::lock_guard lock(m_mutex);
        if (m_nNextJob >= m_jobs.size()) {
            return false;
        }
        job = m_nNextJob++;
    }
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
    std::lock_guard lock(m_mutex);
    m_reports[job] = std::move(result);
    m_done.notify_all();
    return true;
}

void CEngineJobs::Progress(std::size_t job, std::uint64_t done, std::uint64_t total) {
    const int percent = total > 0 ? static_cast<int>(done * 100 / total) : 100;
    std::lock_guard lock(m_mutex);
    if (job == m_nShownJob) {
        m_progress.ShowPercent(percent);
    }
}

JobResult CEngineJobs::WaitFor(std::size_t index, const std::string& name) {
    std::unique_lock lock(m_mutex);
    m_nShownJob = index;
    m_progress.Begin(name);
    if (m_threads.empty()) {
        lock.unlock();
        ConvertNext();  // jobs are waited for in order, so the next one is this one
        lock.lock();
    }
    m_done.wait(lock, [&] { return m_reports[index].has_value(); });
    m_progress.End();
    JobResult result = std::move(*m_reports[index]);
    m_reports[index].reset();
    return result;
}

void CEngineJobs::PrintLine(const std::string& text) {
    std::lock_guard lock(m_mutex);
    m_progress.PrintLine(text);
}

}  // namespace cli
