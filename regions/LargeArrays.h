#pragma once
// Large arrays of the plan (an entry, a key, a sort slot per shape) reserved on huge pages: the
// kernel then faults in and clears 2 MiB at a time rather than 4 KiB, which on millions of
// shapes is most of the time their first pass takes.

#include <sys/mman.h>

#include <cstdint>
#include <vector>

namespace regions {

// Reserves room for count items and asks for huge pages under the part of it that spans
// whole ones; an advice only, which the kernel may not follow.
template <typename T>
void ReserveOnHugePages(std::vector<T>& items, std::size_t count) {
    items.reserve(count);
    constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
    const auto begin = reinterpret_cast<std::uintptr_t>(items.data() + items.size());
    const auto end = reinterpret_cast<std::uintptr_t>(items.data() + items.capacity());
    const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t last = end & ~(kHugePage - 1);
    if (first < last) {
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    }
}

}  // namespace regions
