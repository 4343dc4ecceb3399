#include "spatial/FieldDef.h"

CFieldDefList::~CFieldDefList() {
    for (CFieldDef* def : m_defs) {
        delete def;
    }
}

const CFieldDef* CFieldDefList::GetAt(std::size_t index) const {
    return index < m_defs.size() ? m_defs[index] : nullptr;
}
