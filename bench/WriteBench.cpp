// Writing the 20-million-vertex store as KML, against loading the same file into the store.

#include <benchmark/benchmark.h>
#include <shapefil.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "bench/BigShapefile.h"
#include "convert/KmlWriter.h"
#include "spatial/GeometryStore.h"
#include "spatial/ShpGeometry.h"

namespace {

struct LoadedStore {
    Extent extent{};
    CGeometryStore store{kGeometryLine, &extent};
};

// Builds the store as the shapefile layer's load does: one geometry per record, in order.
std::unique_ptr<LoadedStore> LoadBigStore() {
    SHPHandle handle = SHPOpen(bench::BigPolylineShapefile().c_str(), "rb");
    if (handle == nullptr) {
        throw std::runtime_error("cannot open the benchmark shapefile");
    }
    int count = 0;
    SHPGetInfo(handle, &count, nullptr, nullptr, nullptr);
    auto loaded = std::make_unique<LoadedStore>();
    for (int i = 0; i < count; ++i) {
        loaded->store.Add(new CShpGeometry(i, kGeometryLine, SHPReadObject(handle, i)));
    }
    SHPClose(handle);
    return loaded;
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
        const auto loadStart = std::chrono::steady_clock::now();
        std::unique_ptr<LoadedStore> loaded = LoadBigStore();
        const auto writeStart = std::chrono::steady_clock::now();
        if (!WriteKmlDocument(path, &loaded->store)) {
            state.SkipWithError("the document could not be written");
            break;
        }
        const auto writeEnd = std::chrono::steady_clock::now();
        state.SetIterationTime(Seconds(writeEnd - writeStart));
        loadSeconds += Seconds(writeStart - loadStart);
        writeSeconds += Seconds(writeEnd - writeStart);
        bytes = std::filesystem::file_size(path);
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
    const std::unique_ptr<LoadedStore> loaded = LoadBigStore();
    for (auto _ : state) {
        if (!WriteKmlDocument("/dev/null", &loaded->store)) {
            state.SkipWithError("the null device could not be written");
            break;
        }
    }
    state.counters["points_per_s"] = benchmark::Counter(
        static_cast<double>(bench::kBigVertices), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_WriteKmlToNullDevice)->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
