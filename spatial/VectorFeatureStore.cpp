#include "spatial/VectorFeatureStore.h"

#include <cmath>

#include "spatial/Geometry.h"

namespace {

// NaN compares false, so a NaN coordinate never replaces a bound.
void GrowExtent(Extent& extent, const Extent& box) {
    if (box.xmin < extent.xmin) {
        extent.xmin = box.xmin;
    }
    if (box.ymin < extent.ymin) {
        extent.ymin = box.ymin;
    }
    if (box.xmax > extent.xmax) {
        extent.xmax = box.xmax;
    }
    if (box.ymax > extent.ymax) {
        extent.ymax = box.ymax;
    }
}

}  // namespace

void CVectorFeatureStore::Add(CFeature* feature) {
    m_features.push_back(feature);
}

int CVectorFeatureStore::GetCount() const {
    return static_cast<int>(m_features.size());
}

void CVectorFeatureStore::RemoveAll() {
    for (CFeature* feature : m_features) {
        delete feature;
    }
    m_features.clear();
}

CFeature* CVectorFeatureStore::GetFeature(std::uint32_t id) const {
    const std::size_t count = m_features.size();
    if (id < count) {
        CFeature* candidate = m_features[id];
        if (candidate != nullptr && static_cast<std::uint32_t>(candidate->GetId()) == id) {
            return candidate;
        }
    }
    for (CFeature* feature : m_features) {
        if (feature != nullptr && static_cast<std::uint32_t>(feature->GetId()) == id) {
            return feature;
        }
    }
    return nullptr;
}

void CVectorFeatureStore::AddAndGrowExtent(CGeometry* geometry) {
    // A null geometry would be a hole with no box; a store without an extent only adds.
    if (geometry == nullptr) {
        return;
    }
    Add(geometry);
    if (m_pExtent == nullptr) {
        return;
    }
    Extent box;
    geometry->GetExtent(box);
    if (GetCount() == 1) {
        *m_pExtent = Extent{box.xmin - 1.0, box.ymin - 1.0, box.xmax + 1.0, box.ymax + 1.0};
    } else {
        GrowExtent(*m_pExtent, box);
    }
}

bool CVectorFeatureStore::DeleteAt(std::uint32_t index) {
    if (index >= m_features.size()) {
        return false;
    }
    delete m_features[index];
    m_features[index] = nullptr;
    return true;
}

void CVectorFeatureStore::Begin(FeaturePosition& position) const {
    position.index = 0;
}

CFeature* CVectorFeatureStore::Next(FeaturePosition& position) const {
    // A position past the end (never set, or left over from a larger array) reads as the end.
    if (position.index >= m_features.size()) {
        position.index = m_features.size();
        return nullptr;
    }
    return m_features[position.index++];
}
