#pragma once
// Pieces the benchmarks share: the bare shapelib read loop they measure against, peak memory
// of a fresh child, the medians of a run, and running a peer program such as ogr2ogr.

#include <benchmark/benchmark.h>
#include <shapefil.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace bench {

// Every record through SHPReadObject, the objects kept, as the layer's load keeps them.
std::vector<SHPObject*> ReadAllObjects(const std::string& path);
void DestroyObjects(std::vector<SHPObject*>& objects);
// The body of a benchmark of that loop over path: only the reads are timed, and each
// iteration starts from a heap handed back to the system.
void RunBareReadLoop(benchmark::State& state, const std::string& path);

// Peak resident bytes of a fresh child that runs work once, so that no other run's memory
// hides its own; -1 when the child failed. Call before the parent has grown.
std::int64_t PeakBytesInChild(const std::function<void()>& work);

// True when program is an executable in a folder of PATH: peers are measured only where they
// are installed, never required.
bool OnPath(const char* program);
// Runs args[0] (searched on PATH) with args, its output thrown away. Its exit status, or -1
// when it could not run or did not exit.
int RunQuietly(const std::vector<std::string>& args);
double SecondsOf(const std::function<void()>& work);
// The sendaro-convert built beside the running benchmark.
std::string BuiltConverter();

// A program run to its end, as RunQuietly runs it: its exit status (-1 when it could not run
// or did not exit), wall-clock seconds and the peak resident bytes of the child.
struct MeasuredRun {
    int status = -1;
    double seconds = 0;
    std::int64_t peakBytes = 0;
};
MeasuredRun RunMeasured(const std::vector<std::string>& args);

// Keeps the median real time of each benchmark ("name" or "name/args") while printing as usual.
class MedianRecorder : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override;
    std::map<std::string, double> medians;
};

}  // namespace bench
