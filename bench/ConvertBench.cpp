// Converting the 20-million-vertex polyline file with ConvertShpToKml against the shapefile
// layer's load alone, in one run; the conversion should stay within twice the load.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "bench/BigShapefile.h"
#include "convert/ConvertShpToKml.h"
#include "spatial/ShpFileLayer.h"

namespace {

void BM_LoadOnly(benchmark::State& state) {
    const std::string& path = bench::BigPolylineShapefile();
    const bool cancel = false;
    for (auto _ : state) {
        auto* layer = new CShpFileLayer("shp", path);
        if (!layer->Open(&cancel, nullptr, 1)) {
            throw std::runtime_error("cannot open " + path);
        }
        Extent area{0.0, 0.0, 0.0, 0.0};
        benchmark::DoNotOptimize(layer->Load(&area, &cancel, nullptr, 1));
        delete layer;  // the conversion frees its layer too
        state.PauseTiming();
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
        malloc_trim(0);
        state.ResumeTiming();
    }
}

void BM_ConvertShpToKml(benchmark::State& state) {
    const std::string& path = bench::BigPolylineShapefile();
    const std::string kml = std::filesystem::path(path).replace_extension(".kml").string();
    for (auto _ : state) {
        // Unlinking the previous document is not part of a conversion into a new file.
        state.PauseTiming();
        std::filesystem::remove(kml);
        state.ResumeTiming();
        bool completed = false;
        ConvertShpToKml(path, kml, [&](const std::string& text) {
            completed = completed || text == "Completed";
        });
        if (!completed) {
            throw std::runtime_error("conversion did not complete");
        }
        state.PauseTiming();
        malloc_trim(0);
        state.ResumeTiming();
    }
    state.counters["kml_bytes"] = static_cast<double>(std::filesystem::file_size(kml));
    std::filesystem::remove(kml);
}

BENCHMARK(BM_LoadOnly)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_ConvertShpToKml)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

}  // namespace

BENCHMARK_MAIN();
