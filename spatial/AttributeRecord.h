#pragma once
// Non-geometric features, and the attribute record: one dBASE record as one text value per
// field, in field order.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "spatial/Feature.h"

class CRecordBase : public CFeature {
public:
    explicit CRecordBase(std::int32_t id) : CFeature(id) {}
    ~CRecordBase() override = default;
};

class CAttributeRecord : public CRecordBase {
public:
    explicit CAttributeRecord(std::int32_t id) : CRecordBase(id) {}
    ~CAttributeRecord() override = default;

    // The value at index; an index past the last value reads as an empty string.
    const std::string& GetValue(std::uint32_t index) const;
    void AddValue(const std::string& value) { m_values.push_back(value); }
    std::size_t GetValueCount() const { return m_values.size(); }
    // True when the record has a value at index and it equals value byte for byte.
    bool ValueEquals(std::int64_t index, const std::string& value) const;

private:
    std::vector<std::string> m_values;
};
