// Loading the 20-million-vertex polyline file: the shapefile layer's Load against a bare loop
// of SHPReadObject calls that keeps every object, in time and in peak memory.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/BigShapefile.h"
#include "spatial/ShpFileLayer.h"

namespace {

const char* const kLayerName = "BM_LayerLoad";
const char* const kBareName = "BM_BareReadLoop";

// Every iteration starts from a heap handed back to the system, as a fresh conversion does;
// otherwise whichever run happens to reuse faulted-in pages looks twice as fast.
void ReturnFreedMemory() {
    malloc_trim(0);
}

CShpFileLayer* LoadLayer(const std::string& path) {
    auto* layer = new CShpFileLayer("shp", path);
    if (!layer->Open(nullptr, nullptr, 0) ||
        layer->Load(nullptr, nullptr, nullptr, 0) != bench::kBigRecords) {
        delete layer;
        throw std::runtime_error("cannot load " + path);
    }
    return layer;
}

void DrainProgressMessages() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
}

void SetVertexRate(benchmark::State& state) {
    state.counters["vertices"] = benchmark::Counter(static_cast<double>(bench::kBigVertices),
                                                    benchmark::Counter::kIsIterationInvariantRate);
}

void BM_BareReadLoop(benchmark::State& state) {
    bench::RunBareReadLoop(state, bench::BigPolylineShapefile());
    SetVertexRate(state);
}

void BM_LayerLoad(benchmark::State& state) {
    const std::string& path = bench::BigPolylineShapefile();
    for (auto _ : state) {
        CShpFileLayer* layer = LoadLayer(path);
        state.PauseTiming();
        delete layer;
        DrainProgressMessages();
        ReturnFreedMemory();
        state.ResumeTiming();
    }
    SetVertexRate(state);
}

BENCHMARK(BM_BareReadLoop)->Unit(benchmark::kMillisecond)->Repetitions(7);
BENCHMARK(BM_LayerLoad)->Unit(benchmark::kMillisecond)->Repetitions(7);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    const std::string& path = bench::BigPolylineShapefile();

    // Children fork from a small parent, before any load has grown it.
    const std::int64_t base = bench::PeakBytesInChild([] {});
    const std::int64_t bare = bench::PeakBytesInChild([&] {
        std::vector<SHPObject*> objects = bench::ReadAllObjects(path);
        bench::DestroyObjects(objects);
    });
    const std::int64_t layer = bench::PeakBytesInChild([&] { delete LoadLayer(path); });

    bench::MedianRecorder reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf(
        "\nPeak resident memory: bare loop %.1f MiB, layer %.1f MiB (empty child %.1f MiB)\n",
        static_cast<double>(bare) / (1 << 20), static_cast<double>(layer) / (1 << 20),
        static_cast<double>(base) / (1 << 20));
    std::printf("Memory ratio layer / bare loop: %.3f\n",
                static_cast<double>(layer) / static_cast<double>(bare));
    if (reporter.medians.count(kLayerName) != 0 && reporter.medians.count(kBareName) != 0) {
        std::printf("Time ratio layer / bare loop (medians): %.3f\n",
                    reporter.medians[kLayerName] / reporter.medians[kBareName]);
    }
    return 0;
}
