#include "engine/RecordVisit.h"

#include <algorithm>
#include <limits>

#include "shp/ShapefileFormat.h"

namespace engine {

namespace {

constexpr std::int32_t kEntriesPerRead = 65536;

}  // namespace

bool CRecordVisit::Load(CShapefileSource& source) {
    const std::int32_t records = source.RecordCount();
    m_entries.clear();
    m_entries.reserve(static_cast<std::size_t>(records));
    std::vector<IndexEntry> block;
    std::uint64_t end = 0;
    for (std::int32_t first = 0; first < records; first += kEntriesPerRead) {
        if (!source.ReadEntries(first, std::min(kEntriesPerRead, records - first), block)) {
            return false;
        }
        for (const IndexEntry& entry : block) {
            // A record uses at most its header and the index's length: records whose ranges
            // so measured ascend without overlap can never be taken for damaged.
            constexpr std::uint64_t kMostWords = std::numeric_limits<std::uint32_t>::max();
            if (entry.offset < end || entry.offset % 2 != 0 || entry.indexBytes % 2 != 0 ||
                entry.offset / 2 > kMostWords || entry.indexBytes / 2 > kMostWords) {
                m_entries.clear();
                return false;
            }
            end = entry.offset + shp::kRecordHeaderBytes + entry.indexBytes;
            m_entries.push_back({static_cast<std::uint32_t>(entry.offset / 2),
                                 static_cast<std::uint32_t>(entry.indexBytes / 2)});
        }
    }
    return true;
}

bool CRecordVisit::Take(std::vector<std::int32_t> order) {
    if (order.size() != m_entries.size()) {
        return false;
    }
    std::vector<bool> seen(order.size());
    for (const std::int32_t record : order) {
        if (record < 0 || static_cast<std::size_t>(record) >= order.size() ||
            seen[static_cast<std::size_t>(record)]) {
            return false;
        }
        seen[static_cast<std::size_t>(record)] = true;
    }
    m_order = std::move(order);
    return true;
}

std::size_t CRecordVisit::ReadAheadBytes(std::int32_t position, std::size_t most) const {
    const IndexEntry first = EntryOf(RecordAt(position));
    const std::uint64_t begin = first.offset;
    std::uint64_t end = begin + shp::kRecordHeaderBytes + first.indexBytes;
    std::uint64_t wanted = end - begin;
    for (auto next = static_cast<std::size_t>(position) + 1;
         next < m_order.size() && end - begin < most; ++next) {
        const IndexEntry entry = EntryOf(m_order[next]);
        const std::uint64_t entryEnd = entry.offset + shp::kRecordHeaderBytes + entry.indexBytes;
        if (entry.offset < end || entryEnd - begin > most ||
            !WorthOneRead(wanted + (entryEnd - entry.offset), entryEnd - begin)) {
            break;
        }
        wanted += entryEnd - entry.offset;
        end = entryEnd;
    }
    return static_cast<std::size_t>(std::min<std::uint64_t>(end - begin, most));
}

}  // namespace engine
