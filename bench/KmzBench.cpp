// KMZ against plain KML through the engine on the 20-million-vertex polyline file, on every
// core and on two workers, with the chunks deflated by zlib (level 1) and by ISA-L (levels 0
// to 3), and GDAL's LIBKML driver against the engine on a 100,000-vertex file (when ogr2ogr
// is on PATH). The .kmz should be at least 4.88 x smaller than the .kml and take at most 1.1 x
// its time at the default workers, 1.5 x on two CPUs (taskset -c 0,1); ogr2ogr should be at
// least 50 x slower. BM_KmzChunkBytes makes the archive from chunks of several sizes.
// BM_DeflateChunks compresses the .kml's bytes in chunks of the engine's default size on one
// thread with zlib, ISA-L and libdeflate; libdeflate compresses whole buffers only, each ending
// in a final block, so its chunks could not join into one stream: it is measured, not used.
// BM_PrimedChunks measures what priming each chunk with the end of the one before would give.

#include <benchmark/benchmark.h>
#include <isa-l/igzip_lib.h>
#include <libdeflate.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/BigShapefile.h"
#include "engine/Engine.h"
#include "kmz/ChunkDeflater.h"
#include "kmz/IsalChunkDeflater.h"
#include "kmz/KmzOutput.h"

namespace {

namespace fs = std::filesystem;

// Plain document sizes by input, for the compression ratio of the same input's archive.
std::map<std::string, std::uintmax_t>& KmlBytes() {
    static std::map<std::string, std::uintmax_t> sizes;
    return sizes;
}

// kml_per_kmz of the big archives by name and arguments ("BM_BigKmz/2/1").
std::map<std::string, double>& SizeRatios() {
    static std::map<std::string, double> ratios;
    return ratios;
}

std::string OutputBeside(const std::string& shp, const char* extension) {
    return fs::path(shp).replace_extension(extension).string();
}

// The deflaters an archive can be made with, by benchmark argument.
struct Deflate {
    kmz::DeflateLibrary library;
    int level;
};
constexpr Deflate kDeflates[] = {{kmz::DeflateLibrary::Zlib, 1},
                                 {kmz::DeflateLibrary::Isal, 0},
                                 {kmz::DeflateLibrary::Isal, 1},
                                 {kmz::DeflateLibrary::Isal, 2},
                                 {kmz::DeflateLibrary::Isal, 3}};

// chunkBytes 0: the engine's choice (the archive's preferred size for a KMZ).
void Convert(const std::string& shp, const std::string& out, unsigned workers, bool kmz,
             Deflate deflate = {kmz::kKmzDeflateLibrary, kmz::kKmzDeflateLevel},
             std::size_t chunkBytes = 0) {
    engine::EngineSettings settings;
    settings.workers = workers;
    settings.chunkBytes = chunkBytes;
    engine::EnginePlugins plugins;
    kmz::CKmzEncoderFactory encoder(deflate.level, deflate.library);
    kmz::CKmzSinkFactory sink(deflate.level);
    if (kmz) {
        plugins.encoder = &encoder;
        plugins.sink = &sink;
    }
    const engine::EngineReport report = engine::ConvertWithEngine(shp, out, settings, plugins);
    if (report.outcome != engine::EngineOutcome::Completed) {
        throw std::runtime_error("conversion of " + shp + " did not complete");
    }
}

void RunConversions(benchmark::State& state, const std::string& shp, bool kmz) {
    const std::string out = OutputBeside(shp, kmz ? ".kmz" : ".kml");
    const auto workers = static_cast<unsigned>(state.range(0));
    const Deflate deflate = kmz && state.range(1) >= 0
                                ? kDeflates[state.range(1)]
                                : Deflate{kmz::kKmzDeflateLibrary, kmz::kKmzDeflateLevel};
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(out);
        state.ResumeTiming();
        Convert(shp, out, workers, kmz, deflate);
    }
    const std::uintmax_t bytes = fs::file_size(out);
    state.counters["out_bytes"] = static_cast<double>(bytes);
    if (!kmz) {
        KmlBytes()[shp] = bytes;
    } else if (KmlBytes().count(shp) != 0) {
        state.counters["kml_per_kmz"] =
            static_cast<double>(KmlBytes()[shp]) / static_cast<double>(bytes);
        SizeRatios()["BM_BigKmz/" + std::to_string(state.range(0)) + "/" +
                     std::to_string(state.range(1))] = state.counters["kml_per_kmz"];
    }
    fs::remove(out);
}

void BM_BigKml(benchmark::State& state) {
    RunConversions(state, bench::BigPolylineShapefile(), false);
}

void BM_BigKmz(benchmark::State& state) {
    RunConversions(state, bench::BigPolylineShapefile(), true);
}

// The archive on the default workers with chunks of state.range(0) KiB of .shp bytes: the
// engine's default is 64, an archive's kKmzChunkBytes.
void BM_KmzChunkBytes(benchmark::State& state) {
    const std::string& shp = bench::BigPolylineShapefile();
    const std::string out = OutputBeside(shp, ".chunks.kmz");
    const auto chunkBytes = static_cast<std::size_t>(state.range(0)) << 10;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(out);
        state.ResumeTiming();
        Convert(shp, out, 0, true, {kmz::kKmzDeflateLibrary, kmz::kKmzDeflateLevel}, chunkBytes);
    }
    const std::uintmax_t bytes = fs::file_size(out);
    state.counters["out_bytes"] = static_cast<double>(bytes);
    fs::remove(out);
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

// The .kml of the big file, written on first use.
std::string BigKmlText() {
    const std::string& shp = bench::BigPolylineShapefile();
    const std::string kml = OutputBeside(shp, ".chunks.kml");
    if (!fs::exists(kml)) {
        Convert(shp, kml, 0, false);
    }
    std::string text(fs::file_size(kml), '\0');
    std::FILE* file = std::fopen(kml.c_str(), "rb");
    const std::size_t got = std::fread(text.data(), 1, text.size(), file);
    std::fclose(file);
    text.resize(got);
    return text;
}

// The .kml of the big file cut as the engine cuts it (chunks of about 90 KiB of text), each
// chunk compressed on its own on this thread. Argument: 0 zlib, 1 ISA-L, 2 libdeflate, all at
// level 1.
void BM_DeflateChunks(benchmark::State& state) {
    const std::string text = BigKmlText();
    constexpr std::size_t kChunk = 90 << 10;
    kmz::CChunkDeflater zlib(1);
    kmz::CIsalChunkDeflater isal(1);
    libdeflate_compressor* libdeflate = libdeflate_alloc_compressor(1);
    engine::CByteBuffer out;
    std::vector<char> whole(libdeflate_deflate_compress_bound(libdeflate, kChunk));
    std::uint64_t compressed = 0;
    for (auto _ : state) {
        compressed = 0;
        for (std::size_t at = 0; at < text.size(); at += kChunk) {
            const std::string_view chunk(text.data() + at, std::min(kChunk, text.size() - at));
            switch (state.range(0)) {
                case 0:
                    zlib.Deflate(chunk, out);
                    compressed += out.Size();
                    break;
                case 1:
                    isal.Deflate(chunk, out);
                    compressed += out.Size();
                    break;
                default:
                    compressed += libdeflate_deflate_compress(
                        libdeflate, chunk.data(), chunk.size(), whole.data(), whole.size());
                    break;
            }
        }
    }
    libdeflate_free_compressor(libdeflate);
    state.counters["kml_per_deflated"] =
        static_cast<double>(text.size()) / static_cast<double>(compressed);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// The .kml of the big file in chunks of state.range(0) KiB of text, each deflated by ISA-L at
// the archive's level with the last state.range(1) KiB of the chunk before it as its
// dictionary, as pigz primes its blocks (0: no dictionary, as the archive's chunks are).
// Priming buys ratio with time: ISA-L hashes the whole dictionary first.
void BM_PrimedChunks(benchmark::State& state) {
    const std::string text = BigKmlText();
    const auto chunk = static_cast<std::size_t>(state.range(0)) << 10;
    const auto dictionary = static_cast<std::size_t>(state.range(1)) << 10;
    std::vector<std::uint8_t> levelBuffer(ISAL_DEF_LVL2_DEFAULT);
    std::vector<std::uint8_t> out(chunk + chunk / 8 + 1024);
    std::uint64_t compressed = 0;
    for (auto _ : state) {
        compressed = 0;
        isal_zstream stream{};
        isal_deflate_init(&stream);
        for (std::size_t at = 0; at < text.size(); at += chunk) {
            isal_deflate_reset(&stream);
            stream.level = kmz::kKmzDeflateLevel;
            stream.level_buf = levelBuffer.data();
            stream.level_buf_size = static_cast<std::uint32_t>(levelBuffer.size());
            stream.gzip_flag = IGZIP_DEFLATE;
            stream.flush = SYNC_FLUSH;
            auto* data = reinterpret_cast<std::uint8_t*>(const_cast<char*>(text.data()));
            const std::size_t primed = std::min(dictionary, at);
            if (primed > 0) {
                isal_deflate_set_dict(&stream, data + at - primed,
                                      static_cast<std::uint32_t>(primed));
            }
            stream.next_in = data + at;
            stream.avail_in = static_cast<std::uint32_t>(std::min(chunk, text.size() - at));
            stream.next_out = out.data();
            stream.avail_out = static_cast<std::uint32_t>(out.size());
            if (isal_deflate(&stream) != COMP_OK || stream.avail_in != 0) {
                state.SkipWithError("ISA-L did not deflate a chunk");
                return;
            }
            compressed += out.size() - stream.avail_out;
        }
    }
    state.counters["kml_per_deflated"] =
        static_cast<double>(text.size()) / static_cast<double>(compressed);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// Arguments: workers, 0 meaning one per core; for the archive, the deflater (kDeflates).
// On a machine others share, the fastest of five runs is the steadiest figure of what the
// conversion itself costs; the summary gives it beside the medians.
double Fastest(const std::vector<double>& times) {
    return *std::min_element(times.begin(), times.end());
}
BENCHMARK(BM_BigKml)
    ->Args({0, -1})
    ->Args({2, -1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ComputeStatistics("fastest", Fastest);
BENCHMARK(BM_BigKmz)
    ->ArgsProduct({{0, 2}, {0, 1, 2, 3, 4}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ComputeStatistics("fastest", Fastest);
BENCHMARK(BM_KmzChunkBytes)
    ->Arg(64)
    ->Arg(128)
    ->Arg(192)
    ->Arg(256)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ComputeStatistics("fastest", Fastest);
BENCHMARK(BM_DeflateChunks)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PrimedChunks)
    ->ArgsProduct({{90, 180}, {0, 8, 32}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_SmallKmz)->Args({0, -1})->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_SmallOgr2OgrLibkml)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

// The medians, and the fastest runs by the same names.
class CRecorder final : public bench::MedianRecorder {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "fastest") {
                fastest[run.run_name.function_name + "/" + run.run_name.args] =
                    run.GetAdjustedRealTime();
            }
        }
        MedianRecorder::ReportRuns(runs);
    }
    std::map<std::string, double> fastest;
};

// The figures the archive is held to: its time against the .kml's on the same workers, and
// its size ratio, for each deflater.
void PrintSummary(const std::map<std::string, double>& medians,
                  const std::map<std::string, double>& fastest) {
    const char* names[] = {"zlib level 1", "ISA-L level 0", "ISA-L level 1", "ISA-L level 2",
                           "ISA-L level 3"};
    std::printf(
        "\nKMZ against KML of the 20-million-vertex file (goal: at most 1.1 x the time at "
        "the default workers, 1.5 x on two CPUs, at least 4.88:1; default deflater: %s level "
        "%d)\n",
        kmz::kKmzDeflateLibrary == kmz::DeflateLibrary::Isal ? "ISA-L" : "zlib",
        kmz::kKmzDeflateLevel);
    for (const int workers : {0, 2}) {
        const std::string kml = "BM_BigKml/" + std::to_string(workers) + "/-1";
        if (medians.count(kml) == 0) {
            continue;
        }
        for (std::size_t d = 0; d < std::size(kDeflates); ++d) {
            const std::string kmz =
                "BM_BigKmz/" + std::to_string(workers) + "/" + std::to_string(d);
            if (medians.count(kmz) == 0) {
                continue;
            }
            const auto ratio = SizeRatios().find(kmz);
            const double best = fastest.count(kmz) != 0 && fastest.count(kml) != 0
                                    ? fastest.at(kmz) / fastest.at(kml)
                                    : 0.0;
            std::printf("  %s workers, %-14s %.2f x the time (fastest runs %.2f x), %.2f:1\n",
                        workers == 0 ? "all" : "2", names[d], medians.at(kmz) / medians.at(kml),
                        best, ratio != SizeRatios().end() ? ratio->second : 0.0);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    CRecorder reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    PrintSummary(reporter.medians, reporter.fastest);
    return 0;
}
