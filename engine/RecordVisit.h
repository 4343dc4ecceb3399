#pragma once
// The records of one conversion in an order of the format's (its folders one after the other,
// say): the order, and the index entry of every record, since such a visit reads the index and
// the .shp from anywhere. Reads of the .shp then reach only as far ahead as the records that
// follow in the visit lie close behind.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/ShapefileSource.h"

namespace engine {

class CRecordVisit {
public:
    // Reads the index. False when two records of it may share bytes (or it cannot be read):
    // which of them is damaged would then depend on the order, so the file's order is kept.
    bool Load(CShapefileSource& source);
    // False, keeping nothing, unless order holds every record number once.
    bool Take(std::vector<std::int32_t> order);

    std::int32_t RecordAt(std::int32_t position) const {
        return m_order[static_cast<std::size_t>(position)];
    }
    IndexEntry EntryOf(std::int32_t record) const {
        const Entry& entry = m_entries[static_cast<std::size_t>(record)];
        return {std::uint64_t{entry.offsetWords} * 2, std::uint64_t{entry.lengthWords} * 2};
    }
    // The bytes from the record at position on that one read should take in, at most most:
    // the record, and the records after it in the visit for as long as they follow it in the
    // file with little between them.
    std::size_t ReadAheadBytes(std::int32_t position, std::size_t most) const;

private:
    // As the index stores them, in 16-bit words: half the memory of byte offsets.
    struct Entry {
        std::uint32_t offsetWords;
        std::uint32_t lengthWords;
    };

    std::vector<Entry> m_entries;
    std::vector<std::int32_t> m_order;
};

// Whether a run that reads span bytes to use wanted of them is worth one read rather than
// several: a small gap, or one that the bytes used outweigh.
inline bool WorthOneRead(std::uint64_t wanted, std::uint64_t span) {
    constexpr std::uint64_t kGapBytes = std::uint64_t{16} << 10;
    return span <= 4 * wanted + kGapBytes;
}

}  // namespace engine
