#include "spatial/CachedRecordStore.h"

#include <limits>

#include "spatial/AttributeRecord.h"

CCachedRecordStore::CCachedRecordStore(CFieldDefList* fieldDefs, DBFHandle hDBF)
    : CRecordStore(fieldDefs), m_reader(hDBF), m_nNextRecord(0) {}

void CCachedRecordStore::MoveFirst() {
    m_nNextRecord = 0;
}

CAttributeRecord* CCachedRecordStore::MoveNext() {
    // Held for the count, the eviction and the advance too, so that threads sharing a walk
    // take distinct records and never evict under one another's lookup.
    CSectionGuard guard(m_lock);
    if (GetCount() > kCacheLimit) {
        RemoveAll();
    }
    const std::int32_t id = m_nNextRecord;
    // Stop counting at the largest index instead of overflowing on an endless walk.
    if (m_nNextRecord < std::numeric_limits<std::int32_t>::max()) {
        ++m_nNextRecord;
    }
    return FindOrRead(static_cast<std::uint32_t>(id));
}

CAttributeRecord* CCachedRecordStore::GetById(std::uint32_t id) {
    // Held for the lookup, the reads and the insertion: shapelib hands every read the same
    // buffer, and the map must not change under a concurrent lookup.
    CSectionGuard guard(m_lock);
    return FindOrRead(id);
}

CAttributeRecord* CCachedRecordStore::FindOrRead(std::uint32_t id) {
    CAttributeRecord* record = CRecordStore::GetById(id);
    if (record == nullptr) {
        record = m_reader.Read(static_cast<std::int32_t>(id));
        if (record != nullptr) {
            Add(record);
        }
    }
    return record;
}
