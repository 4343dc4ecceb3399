#include "engine/UsableCores.h"

#include <gtest/gtest.h>
#include <sched.h>

namespace {

// The default worker count follows the CPUs the process is allowed, as under taskset or a
// container's cpuset, not the machine's count.
TEST(UsableCores, FollowsTheAffinityMask) {
    cpu_set_t original;
    ASSERT_EQ(sched_getaffinity(0, sizeof(original), &original), 0);
    EXPECT_EQ(engine::UsableCores(), static_cast<unsigned>(CPU_COUNT(&original)));

    int first = 0;
    while (!CPU_ISSET(first, &original)) {
        ++first;
    }
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof(one), &one), 0);
    EXPECT_EQ(engine::UsableCores(), 1u);
    ASSERT_EQ(sched_setaffinity(0, sizeof(original), &original), 0);
}

}  // namespace
