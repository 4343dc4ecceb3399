#include "spatial/AttributeRecord.h"

const std::string& CAttributeRecord::GetValue(std::uint32_t index) const {
    static const std::string kNoValue;
    return index < m_values.size() ? m_values[index] : kNoValue;
}

bool CAttributeRecord::ValueEquals(std::int64_t index, const std::string& value) const {
    if (index < 0 || static_cast<std::uint64_t>(index) >= m_values.size()) {
        return false;
    }
    return m_values[static_cast<std::size_t>(index)] == value;
}
