#include "spatial/RecordStore.h"

#include "spatial/AttributeRecord.h"
#include "spatial/FieldDef.h"

CRecordStore::CRecordStore(CFieldDefList* fieldDefs)
    : CMapFeatureStore(1), m_pFieldDefs(fieldDefs) {}

CRecordStore::~CRecordStore() {
    delete m_pFieldDefs;
}

// A record store holds only attribute records, so the downcasts below are exact.
CAttributeRecord* CRecordStore::FindByValue(int fieldIndex, const std::string& value) const {
    for (const auto& [id, feature] : m_entries) {
        auto* record = static_cast<CAttributeRecord*>(feature);
        if (record->ValueEquals(fieldIndex, value)) {
            return record;
        }
    }
    return nullptr;
}

CAttributeRecord* CRecordStore::GetById(std::uint32_t id) {
    const auto found = m_entries.find(id);
    return found == m_entries.end() ? nullptr : static_cast<CAttributeRecord*>(found->second);
}
