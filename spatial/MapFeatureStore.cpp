#include "spatial/MapFeatureStore.h"

#include "spatial/Feature.h"

CMapFeatureStore::CMapFeatureStore(std::int32_t storeKind)
    : CFeatureStore(storeKind), m_cursor(m_entries.end()) {}

CMapFeatureStore::~CMapFeatureStore() {
    CMapFeatureStore::RemoveAll();
}

void CMapFeatureStore::Add(CFeature* feature) {
    CFeature*& slot = m_entries[static_cast<std::uint32_t>(feature->GetId())];
    // The store owns what it holds, so the feature being replaced goes with the replacement.
    if (slot != feature) {
        delete slot;
    }
    slot = feature;
}

int CMapFeatureStore::GetCount() const {
    return static_cast<int>(m_entries.size());
}

void CMapFeatureStore::RemoveAll() {
    for (auto& [id, feature] : m_entries) {
        delete feature;
    }
    m_entries.clear();
    // The old cursor pointed into the cleared map; parking it at the end keeps a walk
    // without a new MoveFirst from reading freed nodes.
    m_cursor = m_entries.end();
}

void CMapFeatureStore::MoveFirst() {
    m_cursor = m_entries.begin();
}

CFeature* CMapFeatureStore::MoveNext() {
    if (m_cursor == m_entries.end()) {
        return nullptr;
    }
    CFeature* feature = m_cursor->second;
    ++m_cursor;
    return feature;
}
