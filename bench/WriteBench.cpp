// Writing the 20-million-vertex store as KML, against loading the same file into the store.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "bench/BigShapefile.h"
#include "convert/KmlWriter.h"
#include "spatial/ShpFileLayer.h"

namespace {

// The shapefile layer, opened and loaded as a conversion does it; the store is its own.
std::unique_ptr<CShpFileLayer> LoadBigStore() {
    const std::string& path = bench::BigPolylineShapefile();
    auto layer = std::make_unique<CShpFileLayer>("shp", path);
    const bool cancel = false;
    Extent area{0.0, 0.0, 0.0, 0.0};
    if (!layer->Open(&cancel, nullptr, 1) ||
        layer->Load(&area, &cancel, nullptr, 1) != bench::kBigRecords) {
        throw std::runtime_error("cannot load " + path);
    }
    return layer;
}

void DrainProgressMessages() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
}

// Beside the benchmark data, so that the document goes to a real disk.
std::string OutputPath() {
    return (std::filesystem::path(bench::BigPolylineShapefile()).parent_path() / "write-bench.kml")
        .string();
}

double Seconds(std::chrono::steady_clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

// Each iteration loads the file, then writes it; the write is the timed figure, the load and
// the ratio come along as counters.
void BM_WriteKmlVersusLoad(benchmark::State& state) {
    bench::BigPolylineShapefile();
    const std::string path = OutputPath();
    double loadSeconds = 0.0;
    double writeSeconds = 0.0;
    std::uintmax_t bytes = 0;
    for (auto _ : state) {
        // Unlinking the previous document is no part of writing a new one.
        std::filesystem::remove(path);
        const auto loadStart = std::chrono::steady_clock::now();
        std::unique_ptr<CShpFileLayer> layer = LoadBigStore();
        const auto writeStart = std::chrono::steady_clock::now();
        if (!WriteKmlDocument(path, layer->GetStore())) {
            state.SkipWithError("the document could not be written");
            break;
        }
        const auto writeEnd = std::chrono::steady_clock::now();
        state.SetIterationTime(Seconds(writeEnd - writeStart));
        loadSeconds += Seconds(writeStart - loadStart);
        writeSeconds += Seconds(writeEnd - writeStart);
        bytes = std::filesystem::file_size(path);
        layer.reset();
        DrainProgressMessages();
        // Each load starts from a heap handed back to the system, as in a fresh conversion.
        malloc_trim(0);
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["load_s"] = loadSeconds / iterations;
    state.counters["write_s"] = writeSeconds / iterations;
    state.counters["write_to_load"] = writeSeconds / loadSeconds;
    state.counters["write_MB_per_s"] = static_cast<double>(bytes) * iterations / writeSeconds / 1e6;
    state.counters["kml_MB"] = static_cast<double>(bytes) / 1e6;
    state.counters["peak_RSS_MB"] = static_cast<double>(bench::PeakResidentBytes()) / 1e6;
    std::filesystem::remove(path);
}
BENCHMARK(BM_WriteKmlVersusLoad)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

// The same write into the null device: the writer's own work without the file system's.
void BM_WriteKmlToNullDevice(benchmark::State& state) {
    const std::unique_ptr<CShpFileLayer> layer = LoadBigStore();
    for (auto _ : state) {
        if (!WriteKmlDocument("/dev/null", layer->GetStore())) {
            state.SkipWithError("the null device could not be written");
            break;
        }
    }
    state.counters["points_per_s"] = benchmark::Counter(
        static_cast<double>(bench::kBigVertices), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_WriteKmlToNullDevice)->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
