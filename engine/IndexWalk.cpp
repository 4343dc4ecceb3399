#include "engine/IndexWalk.h"

#include <algorithm>

#include "shp/ShapefileFormat.h"

namespace engine {

namespace {

constexpr std::int32_t kEntriesPerRead = 65536;

}  // namespace

bool CIndexWalk::CanFollowAnyOrder() {
    auto visit = std::make_unique<CRecordVisit>();
    if (!visit->Load(m_source)) {
        return false;
    }
    m_pVisit = std::move(visit);
    return true;
}

bool CIndexWalk::FollowOrder(std::vector<std::int32_t> order, bool started) {
    if (order.empty()) {
        m_pVisit.reset();
        return true;
    }
    m_bInOrder = m_pVisit != nullptr && !started && m_pVisit->Take(std::move(order));
    if (!m_bInOrder) {
        m_pVisit.reset();
    }
    return m_bInOrder;
}

std::int32_t CIndexWalk::RecordAt(std::int32_t position, CShpWindow& window,
                                  std::size_t windowBytes) {
    if (!m_bInOrder) {
        return position;
    }
    const std::int32_t record = m_pVisit->RecordAt(position);
    const IndexEntry entry = m_pVisit->EntryOf(record);
    const std::uint64_t fileSize = m_source.Shp().Size();
    if (entry.offset >= fileSize) {
        return record;
    }
    const auto bytes = static_cast<std::size_t>(std::min<std::uint64_t>(
        {shp::kRecordHeaderBytes + entry.indexBytes, fileSize - entry.offset, windowBytes}));
    if (!window.Holds(entry.offset, bytes)) {
        window.Fill(entry.offset, m_pVisit->ReadAheadBytes(position, windowBytes));
    }
    return record;
}

bool CIndexWalk::Entry(std::int32_t record, IndexEntry& entry) {
    if (m_bInOrder) {
        entry = m_pVisit->EntryOf(record);
        return true;
    }
    if (record < m_nEntriesFirst ||
        record >= m_nEntriesFirst + static_cast<std::int32_t>(m_entries.size())) {
        const std::int32_t count = std::min(kEntriesPerRead, m_source.RecordCount() - record);
        if (!m_source.ReadEntries(record, count, m_entries)) {
            return false;
        }
        m_nEntriesFirst = record;
    }
    entry = m_entries[static_cast<std::size_t>(record - m_nEntriesFirst)];
    return true;
}

}  // namespace engine
