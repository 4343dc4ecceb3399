#pragma once
// The reader's walk over the .shx: which record comes at each position (the file's order, or
// one the format asked for) and the index entry of each, read in large blocks.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/RecordVisit.h"
#include "engine/ShapefileSource.h"
#include "engine/ShpWindow.h"

namespace engine {

class CIndexWalk {
public:
    explicit CIndexWalk(CShapefileSource& source) : m_source(source) {}

    // Whether the records may be read in any order (see CRecordVisit::Load); reads the index.
    bool CanFollowAnyOrder();
    // After CanFollowAnyOrder and before the first record: the records come in order from
    // now on. False, keeping the file's order, for an order that is no list of every record.
    bool FollowOrder(std::vector<std::int32_t> order, bool started);
    // The records come in another order than the file's, found apart when the visit began.
    bool InOrder() const { return m_bInOrder; }

    // The record at position of the walk; in another order, it fills window first with the
    // bytes of the records that follow close behind.
    std::int32_t RecordAt(std::int32_t position, CShpWindow& window, std::size_t windowBytes);
    // False when the index cannot be read; Error() then tells why.
    bool Entry(std::int32_t record, IndexEntry& entry);
    const std::string& Error() const { return m_source.Error(); }

private:
    CShapefileSource& m_source;
    std::vector<IndexEntry> m_entries;
    std::int32_t m_nEntriesFirst = 0;
    std::unique_ptr<CRecordVisit> m_pVisit;  // null: the file's order
    bool m_bInOrder = false;
};

}  // namespace engine
