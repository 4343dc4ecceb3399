// Loading the 20-million-vertex polyline file: the shapefile layer's Load against a bare loop
// of SHPReadObject calls that keeps every object, in time and in peak memory; and the same two
// on 2 million points, where the work per record, not per vertex, decides.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <shapefil.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/BigShapefile.h"
#include "spatial/ShpFileLayer.h"

namespace {

const char* const kLayerName = "BM_LayerLoad";
const char* const kBareName = "BM_BareReadLoop";
constexpr int kPointRecords = 2000000;

// Every iteration starts from a heap handed back to the system, as a fresh conversion does;
// otherwise whichever run happens to reuse faulted-in pages looks twice as fast.
void ReturnFreedMemory() {
    malloc_trim(0);
}

CShpFileLayer* LoadLayer(const std::string& path, int records = bench::kBigRecords) {
    auto* layer = new CShpFileLayer("shp", path);
    if (!layer->Open(nullptr, nullptr, 0) || layer->Load(nullptr, nullptr, nullptr, 0) != records) {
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

// Two million points, written once beside the big polyline file.
const std::string& PointShapefile() {
    static const std::string path = [] {
        const std::string base = std::filesystem::path(bench::BigPolylineShapefile())
                                     .replace_filename("points2m")
                                     .string();
        if (!std::filesystem::exists(base + ".shp")) {
            const std::string tmp = base + "-partial";
            SHPHandle shp = SHPCreate(tmp.c_str(), SHPT_POINT);
            if (shp == nullptr) {
                throw std::runtime_error("cannot write " + tmp);
            }
            for (int r = 0; r < kPointRecords; ++r) {
                const double x = 126.0 + (r % 2000) * 0.000617;
                const double y = 37.0 + (r / 2000) * 0.000419;
                SHPObject* point = SHPCreateSimpleObject(SHPT_POINT, 1, &x, &y, nullptr);
                SHPWriteObject(shp, -1, point);
                SHPDestroyObject(point);
            }
            SHPClose(shp);
            for (const char* ext : {".shp", ".shx"}) {
                std::filesystem::rename(tmp + ext, base + ext);
            }
        }
        return base + ".shp";
    }();
    return path;
}

void BM_BareReadLoopPoints(benchmark::State& state) {
    bench::RunBareReadLoop(state, PointShapefile());
}

void BM_LayerLoadPoints(benchmark::State& state) {
    const std::string& path = PointShapefile();
    for (auto _ : state) {
        CShpFileLayer* layer = LoadLayer(path, kPointRecords);
        state.PauseTiming();
        delete layer;
        DrainProgressMessages();
        ReturnFreedMemory();
        state.ResumeTiming();
    }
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
BENCHMARK(BM_BareReadLoopPoints)->Unit(benchmark::kMillisecond)->Repetitions(7);
BENCHMARK(BM_LayerLoadPoints)->Unit(benchmark::kMillisecond)->Repetitions(7);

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
    const auto ratio = [&](const char* layerName, const char* bareName, const char* what) {
        if (reporter.medians.count(layerName) != 0 && reporter.medians.count(bareName) != 0) {
            std::printf("Time ratio layer / bare loop%s (medians): %.3f\n", what,
                        reporter.medians[layerName] / reporter.medians[bareName]);
        }
    };
    ratio(kLayerName, kBareName, "");
    ratio("BM_LayerLoadPoints", "BM_BareReadLoopPoints", ", 2M points");
    return 0;
}
