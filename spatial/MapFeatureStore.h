#pragma once
// Features kept by id in ascending unsigned order, walked with the store's own cursor.

#include <cstdint>
#include <map>

#include "spatial/FeatureStore.h"

class CMapFeatureStore : public CFeatureStore {
public:
    explicit CMapFeatureStore(std::int32_t storeKind);
    // Deletes every feature still held.
    ~CMapFeatureStore() override;

    // Keeps the feature under its id; a feature already held under that id is deleted.
    void Add(CFeature* feature) override;
    int GetCount() const override;
    // Deletes every feature; a walk then needs a new MoveFirst.
    void RemoveAll() override;
    virtual void MoveFirst();
    // The feature at the cursor, then steps to the next higher id; null at the end.
    virtual CFeature* MoveNext();

protected:
    using EntryMap = std::map<std::uint32_t, CFeature*>;

    EntryMap m_entries;
    EntryMap::const_iterator m_cursor;
};
