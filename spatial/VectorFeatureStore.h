#pragma once
// Features in an array in the order added, found by id, walked with a caller-held position.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "spatial/FeatureStore.h"
#include "spatial/SpatialTypes.h"

class CFeature;
class CGeometry;

// A place in a store's array: an element, or the place behind the last one.
struct FeaturePosition {
    std::size_t index = 0;
};

class CVectorFeatureStore : public CFeatureStore {
public:
    CVectorFeatureStore(std::int32_t storeKind, GeometryKind geometryKind, Extent* extent)
        : CFeatureStore(storeKind), m_pExtent(extent), m_nGeometryKind(geometryKind) {}
    // Releases only the array; CGeometryStore deletes the features.
    ~CVectorFeatureStore() override = default;

    void Add(CFeature* feature) override;
    int GetCount() const override;
    void RemoveAll() override;
    virtual CFeature* GetFeature(std::uint32_t id) const;
    virtual void AddAndGrowExtent(CGeometry* geometry);
    virtual bool DeleteAt(std::uint32_t index);
    virtual void Begin(FeaturePosition& position) const;
    virtual CFeature* Next(FeaturePosition& position) const;

    GeometryKind GetGeometryKind() const { return m_nGeometryKind; }

protected:
    std::vector<CFeature*> m_features;
    Extent* m_pExtent;
    GeometryKind m_nGeometryKind;
};
