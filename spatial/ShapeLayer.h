#pragma once
// The abstract layer of shapes, whose store is a vector store of geometries found by id.

#include <cstdint>
#include <string>

#include "spatial/FeatureLayer.h"
#include "spatial/VectorFeatureStore.h"

class CShapeLayer : public CFeatureLayer {
public:
    CShapeLayer(const std::string& name, const std::string& path, std::int32_t format)
        : CFeatureLayer(name, path, 0), m_nShapeFormat(format) {}
    ~CShapeLayer() override = default;

    // The feature with that id, or null (also when the layer has no store). The store keeps it.
    virtual CFeature* GetFeature(std::int32_t id) const {
        // A shape layer only ever creates vector stores.
        const auto* store = static_cast<const CVectorFeatureStore*>(m_pStore);
        return store == nullptr ? nullptr : store->GetFeature(static_cast<std::uint32_t>(id));
    }

protected:
    std::int32_t m_nShapeFormat;
};
