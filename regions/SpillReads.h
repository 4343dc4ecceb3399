#pragma once
// Tiles reading their shapes back from the spill by their entries: from its mapping where
// there is one, else through its descriptor, with the next ones fetched into the cache.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "regions/ShapeSpill.h"
#include "regions/TileSources.h"

namespace regions {

// Reads the shape of sources.entries[entry] into shape, through bytes where the spill is not
// mapped (shape's head is a view into the bytes it was parsed from). False when the spill
// cannot be read or is damaged.
bool ReadShape(const TileSources& sources, std::uint32_t entry, std::string& bytes,
               SpilledShape& shape);

// Shapes read this many ahead are fetched into the cache first: a tile's shapes lie
// scattered over the spill, and reading small ones waits on memory more than it parses.
inline constexpr std::size_t kFetchAhead = 8;

// Asks for the entry of shapes[at + 2 * kFetchAhead] and the record of shapes[at + kFetchAhead].
// Inlined: GCC takes a function of prefetches alone for one without effects and drops its calls.
[[gnu::always_inline]] inline void FetchAhead(const TileSources& sources,
                                              const std::vector<std::uint32_t>& shapes,
                                              std::size_t at) {
    if (at + 2 * kFetchAhead < shapes.size()) {
        __builtin_prefetch(&sources.entries[shapes[at + 2 * kFetchAhead]]);
    }
    if (at + kFetchAhead < shapes.size() && !sources.mapped.empty()) {
        const ShapeEntry& e = sources.entries[shapes[at + kFetchAhead]];
        if (e.offset < sources.mapped.size()) {
            constexpr std::size_t kLine = 64;
            const std::size_t length =
                std::min<std::uint64_t>({e.length, sources.mapped.size() - e.offset, 4 * kLine});
            for (std::size_t line = 0; line < length; line += kLine) {
                __builtin_prefetch(sources.mapped.data() + e.offset + line);
            }
        }
    }
}

}  // namespace regions
