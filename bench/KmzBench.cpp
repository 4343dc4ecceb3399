// KMZ against plain KML through the engine on the 20-million-vertex polyline file, on every
// core and on two workers, and GDAL's LIBKML driver against the engine on a 100,000-vertex
// file (when ogr2ogr is on PATH). The .kmz should be at least 3 x smaller than the .kml and,
// with 8 cores or more, take at most 3 x its time; ogr2ogr should be at least 50 x slower.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/BigShapefile.h"
#include "engine/Engine.h"
#include "kmz/KmzOutput.h"

namespace {

namespace fs = std::filesystem;

// Plain document sizes by input, for the compression ratio of the same input's archive.
std::map<std::string, std::uintmax_t>& KmlBytes() {
    static std::map<std::string, std::uintmax_t> sizes;
    return sizes;
}

std::string OutputBeside(const std::string& shp, const char* extension) {
    return fs::path(shp).replace_extension(extension).string();
}

void Convert(const std::string& shp, const std::string& out, unsigned workers, bool kmz) {
    engine::EngineSettings settings;
    settings.workers = workers;
    engine::EnginePlugins plugins;
    KmzPlugins kmzPlugins;
    if (kmz) {
        kmzPlugins.ApplyTo(plugins);
    }
    const engine::EngineReport report = engine::ConvertWithEngine(shp, out, settings, plugins);
    if (report.outcome != engine::EngineOutcome::Completed) {
        throw std::runtime_error("conversion of " + shp + " did not complete");
    }
}

void RunConversions(benchmark::State& state, const std::string& shp, bool kmz) {
    const std::string out = OutputBeside(shp, kmz ? ".kmz" : ".kml");
    const auto workers = static_cast<unsigned>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(out);
        state.ResumeTiming();
        Convert(shp, out, workers, kmz);
    }
    const std::uintmax_t bytes = fs::file_size(out);
    state.counters["out_bytes"] = static_cast<double>(bytes);
    if (!kmz) {
        KmlBytes()[shp] = bytes;
    } else if (KmlBytes().count(shp) != 0) {
        state.counters["kml_per_kmz"] = static_cast<double>(KmlBytes()[shp]) / bytes;
    }
    fs::remove(out);
}

void BM_BigKml(benchmark::State& state) {
    RunConversions(state, bench::BigPolylineShapefile(), false);
}

void BM_BigKmz(benchmark::State& state) {
    RunConversions(state, bench::BigPolylineShapefile(), true);
}

// 1,000 records of 100 vertices.
const std::string& SmallPolylineShapefile() {
    static const std::string path = bench::PolylineShapefile(1000);
    return path;
}

void BM_SmallKmz(benchmark::State& state) {
    RunConversions(state, SmallPolylineShapefile(), true);
}

void BM_SmallOgr2OgrLibkml(benchmark::State& state) {
    const std::string& shp = SmallPolylineShapefile();
    const std::string out = OutputBeside(shp, ".ogr.kmz");
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(out);
        state.ResumeTiming();
        if (bench::RunQuietly({"ogr2ogr", "-f", "LIBKML", out, shp}) != 0) {
            state.SkipWithError("ogr2ogr -f LIBKML did not run (not on PATH?)");
            break;
        }
    }
    if (fs::exists(out)) {
        state.counters["out_bytes"] = static_cast<double>(fs::file_size(out));
        fs::remove(out);
    }
}

// Arguments: workers, 0 meaning one per core.
BENCHMARK(BM_BigKml)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_BigKmz)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_SmallKmz)->Arg(0)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_SmallOgr2OgrLibkml)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

}  // namespace

BENCHMARK_MAIN();
