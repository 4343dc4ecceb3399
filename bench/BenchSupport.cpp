#include "bench/BenchSupport.h"

#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

#include "bench/BigShapefile.h"

namespace bench {

std::vector<SHPObject*> ReadAllObjects(const std::string& path) {
    SHPHandle handle = SHPOpen(path.c_str(), "rb");
    if (handle == nullptr) {
        throw std::runtime_error("cannot open " + path);
    }
    std::vector<SHPObject*> objects;
    objects.reserve(static_cast<std::size_t>(handle->nRecords));
    for (int i = 0; i < handle->nRecords; ++i) {
        objects.push_back(SHPReadObject(handle, i));
    }
    SHPClose(handle);
    return objects;
}

void DestroyObjects(std::vector<SHPObject*>& objects) {
    for (SHPObject* object : objects) {
        SHPDestroyObject(object);
    }
    objects.clear();
}

std::int64_t PeakBytesInChild(const std::function<void()>& work) {
    int fds[2];
    if (pipe(fds) != 0) {
        throw std::runtime_error("pipe failed");
    }
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        work();
        const std::int64_t peak = PeakResidentBytes();
        const bool written = write(fds[1], &peak, sizeof peak) == sizeof peak;
        _exit(written ? 0 : 1);
    }
    close(fds[1]);
    std::int64_t peak = -1;
    if (child < 0 || read(fds[0], &peak, sizeof peak) != sizeof peak) {
        peak = -1;
    }
    close(fds[0]);
    int status = 0;
    if (child > 0) {
        waitpid(child, &status, 0);
    }
    return peak;
}

void MedianRecorder::ReportRuns(const std::vector<Run>& runs) {
    for (const Run& run : runs) {
        if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
            const std::string& args = run.run_name.args;
            medians[run.run_name.function_name + (args.empty() ? "" : "/" + args)] =
                run.GetAdjustedRealTime();
        }
    }
    ConsoleReporter::ReportRuns(runs);
}

}  // namespace bench
