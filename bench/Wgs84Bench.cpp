// --to-wgs84 on the 20-million-vertex file in Korea 2000 / Central Belt 2010: the engine with
// the PROJ transform against the engine's plain conversion of the same file (target: at most
// 3 x), and ogr2ogr -f KML -t_srs EPSG:4326 against the transform when ogr2ogr is on PATH.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/BigShapefile.h"
#include "crs/CrsTransformFactory.h"
#include "engine/Engine.h"

namespace {

std::string OutputPath(const char* name) {
    return (std::filesystem::path(bench::BigKoreaShapefile()).parent_path() / name).string();
}

// Seconds of one engine conversion into a new file; transform may be null.
double TimeEngine(engine::IVertexTransformFactory* transform) {
    const std::string kml = OutputPath("wgs84-bench.kml");
    std::filesystem::remove(kml);
    engine::EngineReport report;
    const double seconds = bench::SecondsOf([&] {
        report = engine::ConvertWithEngine(bench::BigKoreaShapefile(), kml, {},
                                           {nullptr, transform, nullptr, nullptr});
    });
    if (report.outcome != engine::EngineOutcome::Completed) {
        throw std::runtime_error("conversion did not complete: " + report.reason);
    }
    return seconds;
}

double TimeToWgs84() {
    crs::CCrsTransformFactory toWgs84(crs::CrsMode::ToWgs84);
    return TimeEngine(&toWgs84);
}

double TimeOgr2ogr() {
    const std::string kml = OutputPath("wgs84-bench-ogr.kml");
    std::filesystem::remove(kml);
    const double seconds = bench::SecondsOf([&] {
        if (bench::RunQuietly({"ogr2ogr", "-f", "KML", "-t_srs", "EPSG:4326", kml,
                               bench::BigKoreaShapefile()}) != 0) {
            throw std::runtime_error("ogr2ogr failed");
        }
    });
    std::filesystem::remove(kml);
    return seconds;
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
    if (!bench::OnPath("ogr2ogr")) {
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
