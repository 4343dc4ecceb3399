#pragma once
// Runs a number of tasks that each stand alone on the work pool.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "pool/OrderedPool.h"

namespace regions {

// Runs task(i) for every i below count, on up to workers threads of the pool (down to this
// one where no others can start); each task stands alone. The tasks are started in the order
// of i, so a task may wait for one of a lower i.
template <typename Task>
void RunTasks(std::size_t count, unsigned workers, const Task& task) {
    if (count <= 1 || workers <= 1) {
        // A thread of its own would only cost its start: the cutter runs many such small calls.
        for (std::size_t i = 0; i < count; ++i) {
            task(i);
        }
        return;
    }
    pool::OrderedSteps<char> steps;  // the slots carry nothing: each task keeps its own result
    steps.work = [&](char&, std::uint64_t index, unsigned) {
        task(static_cast<std::size_t>(index));
    };
    pool::COrderedPool<char> tasks(
        {count, static_cast<unsigned>(std::min<std::size_t>(workers, count)), count},
        std::move(steps));
    for (std::size_t i = 0; i < count && tasks.Next() != nullptr; ++i) {
        tasks.Done();
    }
}

}  // namespace regions
