// What cutting the data down and combining inputs cost, end to end through the built
// sendaro-convert on the 20-million-vertex polyline file with its table of six fields:
// --full against --full --where (an expression over a number, a text pattern, a logical and
// the date, empty in this table, that every record passes, so that every row is tested and
// nothing is saved by leaving records out) and against --full --fields (all six fields in another
// order); and --combine of two inputs against the two single conversions. --where and --fields
// should add at most 10 % to
// --full, --combine at most the sum of its single conversions; the ratios of the medians are
// printed at the end.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/BigShapefile.h"

namespace {

namespace fs = std::filesystem;

std::string Converter() {
    return (fs::read_symlink("/proc/self/exe").parent_path() / "sendaro-convert").string();
}

// A second input: the same file under another name (hard links).
const std::string& SecondInput() {
    static const std::string path = [] {
        const fs::path first = bench::SixFieldShapefile();
        const fs::path base = first.parent_path() / "polyline20m-table-copy";
        for (const char* ext : {".shp", ".shx", ".dbf"}) {
            fs::path link = base;
            link += ext;
            if (!fs::exists(link)) {
                fs::create_hard_link(fs::path(first).replace_extension(ext), link);
            }
        }
        return base.string() + ".shp";
    }();
    return path;
}

void Run(benchmark::State& state, const std::vector<std::vector<std::string>>& commands,
         const std::vector<std::string>& outputs) {
    for (auto _ : state) {
        state.PauseTiming();
        for (const std::string& output : outputs) {
            fs::remove(output);
        }
        state.ResumeTiming();
        for (const std::vector<std::string>& command : commands) {
            if (bench::RunQuietly(command) != 0) {
                throw std::runtime_error("sendaro-convert failed");
            }
        }
    }
    for (const std::string& output : outputs) {
        fs::remove(output);
    }
}

std::string Output(const std::string& name) {
    return (fs::path(bench::SixFieldShapefile()).parent_path() / name).string();
}

void Full(benchmark::State& state, const std::vector<std::string>& options) {
    std::vector<std::string> command = {Converter(), "--quiet", "--full"};
    command.insert(command.end(), options.begin(), options.end());
    command.push_back(bench::SixFieldShapefile());
    command.push_back(Output("layers.kml"));
    Run(state, {command}, {Output("layers.kml")});
}

void BM_Full(benchmark::State& state) {
    Full(state, {});
}

void BM_FullWhere(benchmark::State& state) {
    Full(state, {"--where", "ID >= 0 AND NAME LIKE 'Road%' AND OPEN IN (0, 1) AND SINCE IS NULL"});
}

void BM_FullFields(benchmark::State& state) {
    Full(state, {"--fields", "SINCE,OPEN,CLASS,LENGTH,ID,NAME"});
}

void BM_TwoSingleConversions(benchmark::State& state) {
    Run(state,
        {{Converter(), "--quiet", "--full", bench::SixFieldShapefile(), Output("one.kml")},
         {Converter(), "--quiet", "--full", SecondInput(), Output("two.kml")}},
        {Output("one.kml"), Output("two.kml")});
}

void BM_CombineTwo(benchmark::State& state) {
    Run(state,
        {{Converter(), "--quiet", "--full", "--combine", Output("both.kml"),
          bench::SixFieldShapefile(), SecondInput()}},
        {Output("both.kml")});
}

BENCHMARK(BM_Full)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_FullWhere)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_FullFields)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_TwoSingleConversions)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_CombineTwo)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

void PrintRatio(const bench::MedianRecorder& reporter, const char* measured, const char* base,
                const char* goal) {
    const auto a = reporter.medians.find(measured);
    const auto b = reporter.medians.find(base);
    if (a != reporter.medians.end() && b != reporter.medians.end() && b->second > 0) {
        std::printf("Time ratio %s / %s (medians): %.3f (%s)\n", measured, base,
                    a->second / b->second, goal);
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::MedianRecorder reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    PrintRatio(reporter, "BM_FullWhere", "BM_Full", "at most 1.10");
    PrintRatio(reporter, "BM_FullFields", "BM_Full", "at most 1.10");
    PrintRatio(reporter, "BM_CombineTwo", "BM_TwoSingleConversions", "at most 1");
    return 0;
}
