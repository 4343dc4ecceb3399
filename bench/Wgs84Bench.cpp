// --to-wgs84 on the 20-million-vertex file in Korea 2000 / Central Belt 2010: the engine with
// the PROJ transform against the engine's plain conversion of the same file (target: at most
// 3 x), and ogr2ogr -f KML -t_srs EPSG:4326 against the transform when ogr2ogr is on PATH.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/BigShapefile.h"
#include "crs/CrsTransformFactory.h"
#include "engine/Engine.h"

extern char** environ;

namespace {

std::string OutputPath(const char* name) {
    return (std::filesystem::path(bench::BigKoreaShapefile()).parent_path() / name).string();
}

// Seconds of one engine conversion into a new file; transform may be null.
double TimeEngine(engine::IVertexTransformFactory* transform) {
    const std::string kml = OutputPath("wgs84-bench.kml");
    std::filesystem::remove(kml);
    const auto start = std::chrono::steady_clock::now();
    const engine::EngineReport report = engine::ConvertWithEngine(
        bench::BigKoreaShapefile(), kml, {}, {nullptr, transform, nullptr, nullptr});
    const auto end = std::chrono::steady_clock::now();
    if (report.outcome != engine::EngineOutcome::Completed) {
        throw std::runtime_error("conversion did not complete: " + report.reason);
    }
    return std::chrono::duration<double>(end - start).count();
}

double TimeToWgs84() {
    CCrsTransformFactory toWgs84(CrsMode::ToWgs84);
    return TimeEngine(&toWgs84);
}

bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "";
    for (std::size_t at = 0; at <= folders.size();) {
        const std::size_t end = std::min(folders.find(':', at), folders.size());
        const std::filesystem::path candidate =
            std::filesystem::path(folders.substr(at, end - at)) / program;
        if (access(candidate.c_str(), X_OK) == 0) {
            return true;
        }
        at = end + 1;
    }
    return false;
}

double TimeOgr2ogr() {
    const std::string kml = OutputPath("wgs84-bench-ogr.kml");
    std::filesystem::remove(kml);
    std::vector<std::string> args = {
        "ogr2ogr", "-f", "KML", "-t_srs", "EPSG:4326", kml, bench::BigKoreaShapefile()};
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    int status = 0;
    if (posix_spawnp(&pid, "ogr2ogr", nullptr, nullptr, argv.data(), environ) != 0 ||
        waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error("ogr2ogr failed");
    }
    const auto end = std::chrono::steady_clock::now();
    std::filesystem::remove(kml);
    return std::chrono::duration<double>(end - start).count();
}

// Both conversions in each iteration, so that a busy machine slows both alike.
void BM_ToWgs84VersusPlain(benchmark::State& state) {
    bench::BigKoreaShapefile();
    double plain = 0.0;
    double wgs84 = 0.0;
    for (auto _ : state) {
        plain = TimeEngine(nullptr);
        wgs84 = TimeToWgs84();
        state.SetIterationTime(wgs84);
    }
    state.counters["plain_s"] = plain;
    state.counters["to_wgs84_s"] = wgs84;
    state.counters["ratio"] = wgs84 / plain;
    state.counters["vertices_per_s"] = static_cast<double>(bench::kBigVertices) / wgs84;
}

void BM_Ogr2ogrVersusToWgs84(benchmark::State& state) {
    if (!OnPath("ogr2ogr")) {
        state.SkipWithError("ogr2ogr is not on PATH");
        for (auto _ : state) {
        }
        return;
    }
    bench::BigKoreaShapefile();
    double ours = 0.0;
    double ogr = 0.0;
    for (auto _ : state) {
        ours = TimeToWgs84();
        ogr = TimeOgr2ogr();
        state.SetIterationTime(ogr);
    }
    state.counters["to_wgs84_s"] = ours;
    state.counters["ogr2ogr_s"] = ogr;
    state.counters["ogr2ogr_over_to_wgs84"] = ogr / ours;
}

BENCHMARK(BM_ToWgs84VersusPlain)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3);
BENCHMARK(BM_Ogr2ogrVersusToWgs84)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
