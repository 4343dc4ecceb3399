#pragma once
// Geometry stores and expected documents for the KML writer tests.

#include <memory>
#include <string>
#include <vector>

#include "spatial/GeometryStore.h"
#include "tests/support/ShapeFixtures.h"

namespace kmltest {

// A store with the extent it points to.
struct TestStore {
    explicit TestStore(GeometryKind kind) : store(kind, &extent) {}
    Extent extent{};
    CGeometryStore store;
};

// One geometry per shape, ids in order.
std::unique_ptr<TestStore> MakeStore(const std::vector<testsupport::Shape>& shapes,
                                     int shapeType = SHPT_ARC);

// Every record of a shapefile, read with shapelib, one geometry each in record order.
std::unique_ptr<TestStore> LoadStore(const std::string& shpPath, GeometryKind kind);

// The two-part line of the worked example, and its document as it must be on disk.
std::unique_ptr<TestStore> WorkedExampleStore();
extern const char kWorkedExampleKml[];

// The document on disk for placemarks holding the given coordinate lines, one list per part.
std::string ExpectedKml(const std::vector<std::vector<std::string>>& parts);

}  // namespace kmltest
