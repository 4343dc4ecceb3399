// Nanoseconds per number of the coordinate formatters: six decimals, the shortest text that reads
// back, and the shortest text rounded to six decimals, on the kinds of values shapefiles store.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

#include "fullkml/CoordinateText.h"
#include "kml/FixedDecimal.h"

namespace {

constexpr std::size_t kValues = 1 << 16;

enum Kind : int { kStoredDegrees, kFullDegrees, kProjectedMetres };

// Stored degrees: longitudes and latitudes of six decimals, as most files hold them; full
// degrees: any double within +-180 (17 significant digits, as reprojected ones are); projected
// metres: millions of metres with a few decimals of binary noise.
std::vector<double> Values(int kind) {
    std::mt19937_64 random(20270102);
    std::uniform_real_distribution<double> degrees(-180.0, 180.0);
    std::uniform_real_distribution<double> metres(-2e7, 2e7);
    std::vector<double> values(kValues);
    for (double& value : values) {
        switch (kind) {
            case kStoredDegrees:
                value = std::round(degrees(random) * 1e6) / 1e6;
                break;
            case kFullDegrees:
                value = degrees(random);
                break;
            default:
                value = std::round(metres(random) * 1e3) / 1e3;
                break;
        }
    }
    return values;
}

template <typename Format>
void Run(benchmark::State& state, Format format) {
    const std::vector<double> values = Values(static_cast<int>(state.range(0)));
    char text[fullkml::kCoordinateMaxChars + kml::kFixed6MaxChars];
    for (auto _ : state) {
        for (const double value : values) {
            benchmark::DoNotOptimize(format(value, text));
            benchmark::ClobberMemory();
        }
    }
    state.counters["ns_per_number"] = benchmark::Counter(
        static_cast<double>(kValues),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Fixed6(benchmark::State& state) {
    Run(state, [](double value, char* out) { return kml::FormatFixed6(value, out); });
}

void BM_Shortest(benchmark::State& state) {
    Run(state, [](double value, char* out) {
        return fullkml::FormatCoordinate(value, fullkml::CoordinateFormat{}, out);
    });
}

void BM_AtMostSixDecimals(benchmark::State& state) {
    Run(state, [](double value, char* out) {
        return fullkml::FormatCoordinate(value, fullkml::CoordinateFormat{6}, out);
    });
}

void Kinds(benchmark::internal::Benchmark* bench) {
    bench->ArgName("kind")->Arg(kStoredDegrees)->Arg(kFullDegrees)->Arg(kProjectedMetres);
}

BENCHMARK(BM_Fixed6)->Apply(Kinds);
BENCHMARK(BM_Shortest)->Apply(Kinds);
BENCHMARK(BM_AtMostSixDecimals)->Apply(Kinds);

}  // namespace

BENCHMARK_MAIN();
