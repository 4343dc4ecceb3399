#pragma once
// The store a shapefile layer fills with one geometry per shape record.

#include "spatial/VectorFeatureStore.h"

class CGeometryStore : public CVectorFeatureStore {
public:
    CGeometryStore(GeometryKind geometryKind, Extent* extent)
        : CVectorFeatureStore(0, geometryKind, extent) {}
    // Deletes every geometry still held, then releases the array.
    ~CGeometryStore() override { RemoveAll(); }
};
