#include "shp/RecordRanges.h"

#include <algorithm>
#include <iterator>

#include "shp/ShapefileBytes.h"
#include "shp/ShapefileFormat.h"

namespace shp {

std::uint64_t MeasuredRecordBytes(std::uint64_t indexBytes,
                                  std::optional<std::uint64_t> headerBytes) {
    return headerBytes ? std::min(indexBytes, *headerBytes) : indexBytes;
}

std::optional<std::uint64_t> HeaderContentBytes(const unsigned char* header) {
    const auto words = static_cast<std::int32_t>(shp::BigEndian32(header + 4));
    if (words < 0) {
        return std::nullopt;
    }
    return std::uint64_t{2} * static_cast<std::uint64_t>(words);
}

RecordByteRange RecordRange(std::uint64_t offset, std::uint64_t measuredBytes) {
    return RecordByteRange{offset, offset + shp::kRecordHeaderBytes + measuredBytes};
}

bool CRecordRanges::Overlaps(std::uint64_t begin, std::uint64_t end) const {
    if (!m_bUnordered) {
        if (m_ascending.empty() || begin >= m_ascending.back().end) {
            return false;
        }
        // Held ranges are disjoint and ascending, so their ends ascend too.
        auto it =
            std::upper_bound(m_ascending.begin(), m_ascending.end(), begin,
                             [](std::uint64_t value, const Range& r) { return value < r.end; });
        return it != m_ascending.end() && it->begin < end;
    }
    auto after = m_unordered.upper_bound(begin);
    if (after != m_unordered.end() && after->first < end) {
        return true;
    }
    if (after == m_unordered.begin()) {
        return false;
    }
    return std::prev(after)->second > begin;
}

void CRecordRanges::Insert(std::uint64_t begin, std::uint64_t end) {
    if (!m_bUnordered && (m_ascending.empty() || begin >= m_ascending.back().end)) {
        // Records written back to back make one range, so that a file written front to back
        // costs one entry, however many records it has.
        if (!m_ascending.empty() && begin == m_ascending.back().end) {
            m_ascending.back().end = end;
        } else {
            m_ascending.push_back(Range{begin, end});
        }
        return;
    }
    if (!m_bUnordered) {
        for (const Range& r : m_ascending) {
            m_unordered.emplace_hint(m_unordered.end(), r.begin, r.end);
        }
        m_ascending = {};
        m_bUnordered = true;
    }
    m_unordered.emplace(begin, end);
}

}  // namespace shp
