#include "engine/HeapPolicy.h"

#include <malloc.h>

#include <mutex>

namespace engine {

namespace {

constexpr int kMappedBlockBytes = 1 << 20;

}  // namespace

void MapLargeBlocksApart() {
    static std::once_flag once;
    // A fixed threshold also turns the C library's raising of it off.
    std::call_once(once, [] { mallopt(M_MMAP_THRESHOLD, kMappedBlockBytes); });
}

}  // namespace engine
