#pragma once
// Runs a number of tasks that each stand alone on a few threads of their own.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace regions {

// Runs task(i) for every i below count, on up to workers threads (the caller's alone for one).
template <typename Task>
void RunTasks(std::size_t count, unsigned workers, const Task& task) {
    if (workers <= 1 || count <= 1) {
        for (std::size_t c = 0; c < count; ++c) {
            task(c);
        }
        return;
    }
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < std::min<std::size_t>(workers, count); ++i) {
        threads.emplace_back([&] {
            for (std::size_t c = next++; c < count; c = next++) {
                task(c);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
}

}  // namespace regions
