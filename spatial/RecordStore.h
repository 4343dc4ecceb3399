#pragma once
// A map store of attribute records with the field definitions of their table: lookup by id
// and search by value over the records held.

#include <cstdint>
#include <string>

#include "spatial/MapFeatureStore.h"

class CAttributeRecord;
class CFieldDefList;

class CRecordStore : public CMapFeatureStore {
public:
    // Takes ownership of the field definitions.
    explicit CRecordStore(CFieldDefList* fieldDefs);
    // Deletes the field definitions, then the records.
    ~CRecordStore() override;

    // The first record in ascending id order whose value at fieldIndex equals value exactly
    // (same bytes, no trimming, case-sensitive). A record without that field never matches.
    // Searches only the records held; never reads a file.
    virtual CAttributeRecord* FindByValue(int fieldIndex, const std::string& value) const;
    // The record held under id, or null.
    virtual CAttributeRecord* GetById(std::uint32_t id);

    const CFieldDefList* GetFieldDefs() const { return m_pFieldDefs; }

protected:
    CFieldDefList* m_pFieldDefs;
};
