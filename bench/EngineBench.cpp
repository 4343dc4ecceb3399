// The engine against the bare shapelib read loop that keeps every object (as the shapefile
// layer's load does) on the 20-million-vertex polyline file, with the default workers and
// with 2; peak memory of the engine at 20 and 40 million vertices (and with the longest
// coordinates); and, where gdal-bin is installed, against ogr2ogr -f KML on a 4-million-vertex
// file.

#include <benchmark/benchmark.h>
#include <shapefil.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/BigShapefile.h"
#include "engine/Engine.h"
#include "engine/UsableCores.h"

namespace {

constexpr int kRecords40m = 2 * bench::kBigRecords;
constexpr int kRecords4m = bench::kBigRecords / 5;

std::string KmlBeside(const std::string& shp, const char* suffix) {
    return std::filesystem::path(shp).replace_extension(std::string(suffix) + ".kml").string();
}

void ConvertOnce(const std::string& shp, const std::string& kml, unsigned workers) {
    engine::EngineSettings settings;
    settings.workers = workers;
    const engine::EngineReport report = engine::ConvertWithEngine(shp, kml, settings);
    if (report.outcome != engine::EngineOutcome::Completed) {
        throw std::runtime_error("the engine did not complete " + shp);
    }
}

void BM_BareReadLoop(benchmark::State& state) {
    bench::RunBareReadLoop(state, bench::BigPolylineShapefile());
}

// Workers: 0 for one per core.
void BM_Engine(benchmark::State& state) {
    const std::string& path = bench::BigPolylineShapefile();
    const std::string kml = KmlBeside(path, "-engine");
    const auto workers = static_cast<unsigned>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(kml);
        state.ResumeTiming();
        ConvertOnce(path, kml, workers);
    }
    state.counters["kml_bytes"] = static_cast<double>(std::filesystem::file_size(kml));
    std::filesystem::remove(kml);
}

BENCHMARK(BM_BareReadLoop)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_Engine)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

// ogr2ogr once (it takes a while) against the engine's median of three, on the 4M file.
void CompareWithOgr2ogr() {
    if (!bench::OnPath("ogr2ogr")) {
        std::printf("ogr2ogr is not on PATH: no comparison with GDAL\n");
        return;
    }
    const std::string shp = bench::PolylineShapefile(kRecords4m);
    const std::string ogrKml = KmlBeside(shp, "-ogr2ogr");
    std::filesystem::remove(ogrKml);
    const double ogr = bench::SecondsOf([&] {
        if (bench::RunQuietly({"ogr2ogr", "-f", "KML", ogrKml, shp}) != 0) {
            throw std::runtime_error("ogr2ogr failed");
        }
    });
    std::filesystem::remove(ogrKml);
    std::vector<double> engine;
    const std::string kml = KmlBeside(shp, "-engine");
    for (int i = 0; i < 3; ++i) {
        std::filesystem::remove(kml);
        engine.push_back(bench::SecondsOf([&] { ConvertOnce(shp, kml, 0); }));
    }
    std::filesystem::remove(kml);
    std::sort(engine.begin(), engine.end());
    std::printf("4M vertices: ogr2ogr -f KML %.2f s, engine %.3f s (median of 3): %.0f x faster\n",
                ogr, engine[1], ogr / engine[1]);
}

// 2,000 records of 100 vertices at -1.7e308: every coordinate formats to 310 characters, the
// document is 40 times the .shp, the worst case for the engine's chunk memory.
std::string LongestCoordinatesShapefile() {
    const std::string base = std::filesystem::path(bench::BigPolylineShapefile())
                                 .replace_filename("longest-coordinates")
                                 .string();
    if (!std::filesystem::exists(base + ".shp")) {
        SHPHandle shp = SHPCreate(base.c_str(), SHPT_ARC);
        if (shp == nullptr) {
            throw std::runtime_error("cannot write " + base);
        }
        std::vector<double> coordinates(100, -1.7e308);
        for (int r = 0; r < 2000; ++r) {
            SHPObject* object = SHPCreateSimpleObject(SHPT_ARC, 100, coordinates.data(),
                                                      coordinates.data(), nullptr);
            SHPWriteObject(shp, -1, object);
            SHPDestroyObject(object);
        }
        SHPClose(shp);
    }
    return base + ".shp";
}

double MiB(std::int64_t bytes) {
    return static_cast<double>(bytes) / (1 << 20);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    const std::string& path20m = bench::BigPolylineShapefile();
    const std::string path40m = bench::PolylineShapefile(kRecords40m);
    const std::string longest = LongestCoordinatesShapefile();
    std::printf("cores: %u\n", engine::UsableCores());

    // Children fork from a small parent, before any conversion has grown it.
    const std::int64_t base = bench::PeakBytesInChild([] {});
    const std::int64_t peak20m =
        bench::PeakBytesInChild([&] { ConvertOnce(path20m, KmlBeside(path20m, "-rss"), 0); });
    const std::int64_t peak40m =
        bench::PeakBytesInChild([&] { ConvertOnce(path40m, KmlBeside(path40m, "-rss"), 0); });
    const std::int64_t peakLongest =
        bench::PeakBytesInChild([&] { ConvertOnce(longest, KmlBeside(longest, "-rss"), 0); });
    std::filesystem::remove(KmlBeside(path20m, "-rss"));
    std::filesystem::remove(KmlBeside(path40m, "-rss"));
    std::filesystem::remove(KmlBeside(longest, "-rss"));

    bench::MedianRecorder reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf(
        "\nPeak resident memory of the engine: %.1f MiB at 20M vertices, %.1f MiB at 40M"
        " (empty child %.1f MiB)\n",
        MiB(peak20m), MiB(peak40m), MiB(base));
    std::printf(
        "Peak resident memory with 310-character coordinates (200,000 vertices): %.1f MiB\n",
        MiB(peakLongest));
    const double bare = reporter.medians["BM_BareReadLoop"];
    for (const char* name : {"BM_Engine/0", "BM_Engine/2"}) {
        if (reporter.medians.count(name) != 0 && bare > 0) {
            std::printf("Time ratio %s / bare read loop (medians): %.3f\n", name,
                        reporter.medians[name] / bare);
        }
    }
    CompareWithOgr2ogr();
    return 0;
}
