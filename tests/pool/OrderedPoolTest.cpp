// The work pool's contract, run over its modes: several workers, one, none (the calling thread
// works), and threads that cannot all be started (a limit on the user's tasks, in a child).
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "pool/OrderedPool.h"
#include "tests/support/ChildProcess.h"

namespace {

struct Item {
    std::uint64_t index = 0;
    std::uint64_t value = 0;
};

constexpr std::uint64_t kItems = 2000;

std::uint64_t ValueOf(std::uint64_t index) {
    return index * 2654435761u + 7;
}

// Runs kItems items through a pool of the given shape, reading them or counting them, and
// checks what the caller can see: every item once, in order, worked on; never more than the
// window in flight; workers numbered below those started. Empty when all held.
std::string CheckContract(pool::PoolShape shape, bool reads) {
    std::atomic<std::uint64_t> done{0};
    std::atomic<bool> overran{false};
    std::atomic<unsigned> highestWorker{0};
    pool::OrderedSteps<Item> steps;
    if (reads) {
        steps.read = [&](Item& item, std::uint64_t index) {
            if (index >= done.load() + shape.window) {
                overran = true;
            }
            item.index = index;
            return index < kItems;
        };
    } else {
        shape.count = kItems;
    }
    steps.work = [&](Item& item, std::uint64_t index, unsigned worker) {
        if (index >= done.load() + shape.window) {
            overran = true;
        }
        unsigned highest = highestWorker.load();
        while (worker > highest && !highestWorker.compare_exchange_weak(highest, worker)) {
        }
        item.index = index;
        item.value = ValueOf(index);
    };
    pool::COrderedPool<Item> workPool(shape, steps);
    for (std::uint64_t i = 0; i < kItems; ++i) {
        const Item* item = workPool.Next();
        if (item == nullptr) {
            return "items ended at " + std::to_string(i);
        }
        if (item->index != i || item->value != ValueOf(i)) {
            return "item " + std::to_string(i) + " out of order or not worked on";
        }
        // Hand back in runs (as a writer that gathers items does), within the window.
        const std::uint64_t run = std::min<std::uint64_t>(5, shape.window);
        if (i % run == run - 1) {
            for (std::uint64_t k = 0; k < run; ++k) {
                ++done;
                workPool.Done();
            }
        }
    }
    if (workPool.Next() != nullptr) {
        return "an item past the end";
    }
    if (overran) {
        return "more than the window in flight";
    }
    return highestWorker.load() < std::max(1u, workPool.Workers())
               ? ""
               : "a worker number beyond the workers started";
}

// A user of the test's own, so that no other process counts against its limit.
bool LimitTasks(rlim_t tasks) {
    const auto user = static_cast<uid_t>(40000 + getpid() % 20000);
    const rlimit limit{tasks, tasks};
    return setgroups(0, nullptr) == 0 && setgid(user) == 0 && setuid(user) == 0 &&
           setrlimit(RLIMIT_NPROC, &limit) == 0;
}

TEST(OrderedPool, HoldsItsContractWithAnyNumberOfWorkers) {
    const struct {
        const char* what;
        std::size_t window;
        unsigned workers;
    } cases[] = {
        {"several workers", 10, 4},
        {"several workers, a window of one", 1, 4},
        {"one worker", 10, 1},
        {"no worker: the calling thread works", 10, 0},
        {"a window wider than the items", 5000, 3},
    };
    for (const auto& c : cases) {
        for (const bool reads : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (reads ? ", read" : ", counted"));
            EXPECT_EQ(CheckContract({c.window, c.workers}, reads), "");
        }
    }
}

TEST(OrderedPool, RunsOnTheThreadsThatCouldBeStarted) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "a user of its own for the limit needs root";
    }
    // The child's own thread counts: 1 starts nothing, 2 a reader alone, 3 a reader and one
    // of the four workers.
    for (const rlim_t tasks : {1, 2, 3}) {
        for (const bool reads : {true, false}) {
            SCOPED_TRACE(std::to_string(tasks) + (reads ? " tasks, read" : " tasks, counted"));
            const int result = testsupport::RunInChild([&] {
                if (!LimitTasks(tasks)) {
                    _exit(testsupport::kChildSetUpFailed);
                }
                return CheckContract({8, 4}, reads).empty();
            });
            if (result == testsupport::kChildSetUpFailed) {
                GTEST_SKIP() << "no user of the test's own can be taken here";
            }
            EXPECT_EQ(result, testsupport::kChildTrue);
        }
    }
}

TEST(OrderedPool, AStepThatThrowsReachesTheCallerAndEveryThreadIsJoined) {
    for (const unsigned workers : {0u, 1u, 4u}) {
        for (const bool inRead : {true, false}) {
            SCOPED_TRACE(std::to_string(workers) + (inRead ? " workers, read" : " workers, work"));
            pool::OrderedSteps<Item> steps;
            steps.read = [&](Item& item, std::uint64_t index) {
                if (inRead && index == 50) {
                    throw std::runtime_error("read failed");
                }
                item.index = index;
                return true;  // endless: only the failure ends it
            };
            steps.work = [&](Item&, std::uint64_t index, unsigned) {
                if (!inRead && index == 50) {
                    throw std::runtime_error("work failed");
                }
            };
            pool::COrderedPool<Item> workPool({8, workers}, steps);
            std::uint64_t seen = 0;
            try {
                while (workPool.Next() != nullptr) {
                    ++seen;
                    workPool.Done();
                }
                ADD_FAILURE() << "the failure did not reach the caller";
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), inRead ? "read failed" : "work failed");
            }
            EXPECT_LE(seen, 50u);
        }
    }
}

TEST(OrderedPool, StopsAndJoinsWhileItsThreadsWait) {
    // Left with a full window and workers waiting for items that never come: the destructor
    // still ends every thread.
    std::atomic<std::uint64_t> worked{0};
    {
        pool::OrderedSteps<Item> steps;
        steps.read = [](Item& item, std::uint64_t index) {
            item.index = index;
            return true;
        };
        steps.work = [&](Item&, std::uint64_t, unsigned) { ++worked; };
        pool::COrderedPool<Item> workPool({4, 3}, steps);
        ASSERT_NE(workPool.Next(), nullptr);
    }
    EXPECT_LE(worked.load(), 5u);
}

}  // namespace
