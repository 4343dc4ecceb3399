#pragma once
// The conversions of one command line on the streaming engine: started as soon as the worker
// budget has room for them, several side by side, and handed back one at a time in the order
// of the jobs, with the progress bar showing the one that is waited for.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "cartography/CartographySettings.h"
#include "cli/TerminalProgress.h"
#include "crs/CrsCatalog.h"
#include "engine/ByteBudget.h"
#include "engine/Engine.h"
#include "fullkml/FullKmlFormat.h"
#include "pool/OrderedPool.h"
#include "report/ConversionReport.h"

namespace cli {

struct ConversionJob;
class CCombinedOutput;

}  // namespace cli

namespace regions {
class CRegionTrees;
}  // namespace regions

namespace cli {

// The map's settings for the job's input: its classes from the records its filter keeps.
cartography::CartographySettings MapSettingsFor(const cartography::CartographySettings& map,
                                                const ConversionJob& job);

// The Schema id of the input at index of a document of several.
std::string CombinedSchemaId(std::size_t index);
// What the ids of its styles and the names of its icons start with.
std::string CombinedIdPrefix(std::size_t index);

// What one job came to.
struct JobResult {
    report::ConversionReport report;
    // The placemarks the document holds, where they were counted (not in tiles).
    std::optional<std::uint64_t> placemarks;
};

class CEngineJobs {
public:
    // Starts converting at once; workers: the budget, 0 for one per core. native: the native
    // document's settings, or null for the plain document; map: its map styling, or null for
    // its one default style; regions: the native document as an archive of tiles (map null);
    // filtered: --where, each job's filter bound; combined: the one output every job writes a
    // Folder of, one job after the other, or null for an output each; trees: with regions, the
    // one archive every job writes a tree of, one job after the other, or null. jobs, native,
    // map, combined, trees and progress are borrowed until destruction.
    CEngineJobs(const std::vector<ConversionJob>& jobs, unsigned workers,
                const fullkml::FullKmlSettings* native, const cartography::CartographySettings* map,
                bool regions, bool filtered, CCombinedOutput* combined, CTerminalProgress& progress,
                regions::CRegionTrees* trees = nullptr);
    // Waits for the conversions still running.
    ~CEngineJobs();
    CEngineJobs(const CEngineJobs&) = delete;
    CEngineJobs& operator=(const CEngineJobs&) = delete;

    // The result of job index once it is done, its bar labelled name meanwhile. Jobs are
    // waited for in order.
    JobResult WaitFor(std::size_t index, const std::string& name);
    // Prints a line through the progress bar.
    void PrintLine(const std::string& text);

private:
    JobResult Convert(std::size_t job);
    void Progress(std::size_t job, std::uint64_t done, std::uint64_t total);

    const std::vector<ConversionJob>& m_jobs;
    const fullkml::FullKmlSettings* m_pNative;
    const cartography::CartographySettings* m_pMap;
    bool m_bRegions;
    // --where: every job converts only the records its filter keeps.
    bool m_bFiltered = false;
    CCombinedOutput* m_pCombined;
    regions::CRegionTrees* m_pTrees;
    CTerminalProgress& m_progress;
    unsigned m_nWorkersEach = 1;
    // One budget of bytes in flight for every conversion side by side.
    engine::CByteBudget m_budget{engine::kBytesInFlight};
    // What PROJ made of each system the inputs name, for all of them.
    crs::CCrsCatalog m_crs;
    std::mutex m_mutex;           // of the progress bar
    std::size_t m_nShownJob = 0;  // the job whose progress the bar shows
    // Last: its threads stop before what they use goes.
    std::unique_ptr<pool::COrderedPool<JobResult>> m_pool;
};

}  // namespace cli
