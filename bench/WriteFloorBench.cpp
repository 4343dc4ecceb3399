// The conversion against the floor of any converter, writing its output: the built
// sendaro-convert turns the 20-million-vertex polyline file into the default document
// (--geometry lines) and into --full, and cp copies that default document, each over the output
// of the run before (as a rerun replaces its document). At the default workers and on two CPUs
// (the affinity of taskset -c 0,1), rounds of the three interleaved, medians printed with the
// ratios and their goals. Usage: write_floor_bench [ROUNDS] [CONVERTER...]: several converters
// (a build from before a change, say) are measured in the same rounds, so that a shared
// machine's load falls on each alike.

#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/BigShapefile.h"

namespace {

namespace fs = std::filesystem;

constexpr int kDefaultRounds = 5;

std::string SiblingConverter() {
    return (fs::read_symlink("/proc/self/exe").parent_path() / "sendaro-convert").string();
}

fs::path OutputDir() {
    fs::path dir = fs::path(bench::BigPolylineShapefile()).parent_path() / "write-floor";
    fs::create_directories(dir);
    return dir;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

double Timed(const std::vector<std::string>& args) {
    const bench::MeasuredRun run = bench::RunMeasured(args);
    if (run.status != 0) {
        throw std::runtime_error("failed: " + args.front() + " ... " + args.back());
    }
    return run.seconds;
}

// Every CPU this process started with, or the first two of them.
cpu_set_t CpusOf(bool two) {
    cpu_set_t all;
    CPU_ZERO(&all);
    sched_getaffinity(0, sizeof all, &all);
    if (!two) {
        return all;
    }
    cpu_set_t first;
    CPU_ZERO(&first);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu) {
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &first);
            ++taken;
        }
    }
    return first;
}

struct Medians {
    double lines = 0;
    double full = 0;
};

void PrintRatios(const std::string& converter, const Medians& m, double copy, bool twoCpus) {
    std::printf("  %s\n", converter.c_str());
    std::printf("    default document %.3f s  = %.2f x cp   (goal: at most %.2f x)\n", m.lines,
                m.lines / copy, twoCpus ? 1.8 : 1.25);
    std::printf("    --full           %.3f s  = %.2f x the default (goal: at most %.2f x)\n",
                m.full, m.full / m.lines, twoCpus ? 1.3 : 1.1);
}

void MeasureOn(bool twoCpus, int rounds, const std::vector<std::string>& converters) {
    const cpu_set_t cpus = CpusOf(twoCpus);
    // The children inherit the affinity, as they would from taskset.
    if (sched_setaffinity(0, sizeof cpus, &cpus) != 0) {
        throw std::runtime_error("cannot set the CPU affinity");
    }
    const std::string& input = bench::BigPolylineShapefile();
    const fs::path dir = OutputDir();
    const std::string doc = (dir / "lines.kml").string();
    const std::string full = (dir / "full.kml").string();
    const std::string copy = (dir / "copy.kml").string();
    std::vector<std::vector<double>> lines(converters.size());
    std::vector<std::vector<double>> fulls(converters.size());
    std::vector<double> copies;
    // A first round unmeasured: every output then exists, and the input is in the page cache.
    for (int round = -1; round < rounds; ++round) {
        for (std::size_t c = 0; c < converters.size(); ++c) {
            const double l = Timed({converters[c], "-q", "--geometry", "lines", input, doc});
            const double f = Timed({converters[c], "-q", "--full", input, full});
            if (round >= 0) {
                lines[c].push_back(l);
                fulls[c].push_back(f);
            }
        }
        const double cp = Timed({"cp", doc, copy});
        if (round >= 0) {
            copies.push_back(cp);
        }
    }
    const double cp = Median(copies);
    std::printf("%s: %d CPUs, medians of %d; the default document is %.1f MB, cp %.3f s\n",
                twoCpus ? "2 CPUs (taskset -c 0,1)" : "default workers", CPU_COUNT(&cpus), rounds,
                static_cast<double>(fs::file_size(doc)) / 1e6, cp);
    for (std::size_t c = 0; c < converters.size(); ++c) {
        PrintRatios(converters[c], {Median(lines[c]), Median(fulls[c])}, cp, twoCpus);
    }
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = kDefaultRounds;
    std::vector<std::string> converters;
    if (argc > 1) {
        rounds = std::max(1, std::atoi(argv[1]));
    }
    for (int i = 2; i < argc; ++i) {
        converters.emplace_back(argv[i]);
    }
    try {
        if (converters.empty()) {
            converters.push_back(SiblingConverter());
        }
        MeasureOn(false, rounds, converters);
        MeasureOn(true, rounds, converters);
        fs::remove_all(OutputDir());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "write_floor_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
