/*
 * Parses an entry's bytes straight from the mapping where there is one, leaving the caller's
 * buffer untouched, and otherwise reads them into that buffer first.
 */
#include "regions/SpillReads.h"

namespace regions {

bool ReadShape(const TileSources& sources, std::uint32_t entry, std::string& bytes,
               SpilledShape& shape) {
    const ShapeEntry& e = sources.entries[entry];
    if (!sources.mapped.empty()) {
        return e.offset + e.length <= sources.mapped.size() &&
               ParseSpilledShape(sources.mapped.substr(e.offset, e.length), shape);
    }
    return ReadSpill(sources.spill, e.offset, e.length, bytes) && ParseSpilledShape(bytes, shape);
}

}  // namespace regions
