#include "bench/BenchSupport.h"

#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "bench/BigShapefile.h"

extern char** environ;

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

void RunBareReadLoop(benchmark::State& state, const std::string& path) {
    for (auto _ : state) {
        std::vector<SHPObject*> objects = ReadAllObjects(path);
        state.PauseTiming();
        DestroyObjects(objects);
        objects.shrink_to_fit();
        // Otherwise whichever run happens to reuse faulted-in pages looks twice as fast.
        malloc_trim(0);
        state.ResumeTiming();
    }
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

bool OnPath(const char* program) {
    const char* path = std::getenv("PATH");
    const std::string folders = path != nullptr ? path : "";
    for (std::size_t at = 0; at <= folders.size();) {
        const std::size_t end = std::min(folders.find(':', at), folders.size());
        const std::filesystem::path candidate =
            std::filesystem::path(folders.substr(at, end - at)) / program;
        if (end > at && access(candidate.c_str(), X_OK) == 0) {
            return true;
        }
        at = end + 1;
    }
    return false;
}

int RunQuietly(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned != 0 || waitpid(pid, &status, 0) != pid) {
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

MeasuredRun RunMeasured(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    MeasuredRun run;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    struct rusage usage {};
    if (spawned != 0 || wait4(pid, &status, 0, &usage) != pid) {
        return run;
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.peakBytes = static_cast<std::int64_t>(usage.ru_maxrss) * 1024;
    return run;
}

std::string BuiltConverter() {
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "sendaro-convert")
        .string();
}

double SecondsOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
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
