#pragma once
// The abstract root of every container of features. A store owns the features added to it.

#include <cstdint>

class CFeature;

class CFeatureStore {
public:
    explicit CFeatureStore(std::int32_t storeKind) : m_nStoreKind(storeKind) {}
    virtual ~CFeatureStore() = default;

    CFeatureStore(const CFeatureStore&) = delete;
    CFeatureStore& operator=(const CFeatureStore&) = delete;

    virtual void Add(CFeature* feature) = 0;
    virtual int GetCount() const = 0;
    virtual void RemoveAll() = 0;

protected:
    std::int32_t m_nStoreKind;
};
