// What writing a document costs the kernel, apart from making it: a file of the size of the
// --full document (600 MB) written into a new file of the bench data folder from one thread in
// 1 MiB writes, as the ordered writer does, and from several threads that each write the 1 MiB
// pieces they take at their own offsets (pwrite); then what removing such a file costs when
// its pages are still dirty and when they are on disk (as a replaced output's old file is).
// Usage: page_cache_write_bench [ROUNDS] [MEGABYTES]; medians printed.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/BigShapefile.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kPieceBytes = std::size_t{1} << 20;
constexpr int kDefaultRounds = 5;
constexpr std::size_t kDefaultMegabytes = 600;

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

int Create(const std::string& path) {
    fs::remove(path);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        throw std::runtime_error("cannot create " + path);
    }
    return fd;
}

void WriteAll(int fd, const char* bytes, std::size_t size, off_t offset) {
    while (size > 0) {
        const ssize_t written = pwrite(fd, bytes, size, offset);
        if (written <= 0) {
            throw std::runtime_error("write failed");
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
        offset += written;
    }
}

// The pieces taken in turn by threads threads, each written at its offset; from open to close.
double WriteFile(const std::string& path, std::size_t pieces, unsigned threads) {
    const auto start = std::chrono::steady_clock::now();
    const int fd = Create(path);
    std::atomic<std::size_t> next{0};
    const auto writer = [&] {
        const std::vector<char> piece(kPieceBytes, 'x');
        for (std::size_t i = next++; i < pieces; i = next++) {
            WriteAll(fd, piece.data(), piece.size(), static_cast<off_t>(i * kPieceBytes));
        }
    };
    if (threads == 1) {
        writer();
    } else {
        std::vector<std::thread> running;
        for (unsigned t = 0; t < threads; ++t) {
            running.emplace_back(writer);
        }
        for (std::thread& thread : running) {
            thread.join();
        }
    }
    close(fd);
    return Seconds(start);
}

double Remove(const std::string& path) {
    const auto start = std::chrono::steady_clock::now();
    fs::remove(path);
    return Seconds(start);
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : kDefaultRounds;
    const std::size_t megabytes =
        argc > 2 ? std::max<std::size_t>(1, std::strtoull(argv[2], nullptr, 10))
                 : kDefaultMegabytes;
    const std::size_t pieces = megabytes * 1000000 / kPieceBytes;
    std::string path;
    try {
        path = bench::DataFolder() + "/page-cache-write.out";
        const unsigned cores = std::max(1U, std::thread::hardware_concurrency());
        std::vector<unsigned> counts = {1, 2, 4, cores};
        counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
        std::vector<std::vector<double>> writes(counts.size());
        std::vector<double> dirtyRemovals;
        std::vector<double> syncedRemovals;
        // Rounds of every way interleaved, so that a shared machine's load falls on each alike.
        for (int round = 0; round < rounds; ++round) {
            for (std::size_t c = 0; c < counts.size(); ++c) {
                writes[c].push_back(WriteFile(path, pieces, counts[c]));
            }
            dirtyRemovals.push_back(Remove(path));
            WriteFile(path, pieces, 1);
            const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd >= 0) {
                fsync(fd);
                close(fd);
            }
            syncedRemovals.push_back(Remove(path));
        }
        std::printf("%zu MB into a new file, medians of %d\n", pieces * kPieceBytes / 1000000,
                    rounds);
        for (std::size_t c = 0; c < counts.size(); ++c) {
            std::printf("  %2u thread%s writing 1 MiB pieces at their offsets  %.3f s\n", counts[c],
                        counts[c] == 1 ? " " : "s", Median(writes[c]));
        }
        std::printf("  removing it, its pages dirty     %.3f s\n", Median(dirtyRemovals));
        std::printf("  removing it, its pages on disk   %.3f s\n", Median(syncedRemovals));
    } catch (const std::exception& e) {
        std::error_code ignored;
        if (!path.empty()) {
            fs::remove(path, ignored);
        }  // a failed round leaves no file of hundreds of megabytes
        std::fprintf(stderr, "page_cache_write_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
