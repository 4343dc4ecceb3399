#pragma once
// Pieces the benchmarks share: the bare shapelib read loop they measure against, peak memory
// of a fresh child, and the medians of a run.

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

// Peak resident bytes of a fresh child that runs work once, so that no other run's memory
// hides its own; -1 when the child failed. Call before the parent has grown.
std::int64_t PeakBytesInChild(const std::function<void()>& work);

// Keeps the median real time of each benchmark ("name" or "name/args") while printing as usual.
class MedianRecorder : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override;
    std::map<std::string, double> medians;
};

}  // namespace bench
