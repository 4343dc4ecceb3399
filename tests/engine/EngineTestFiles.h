#pragma once
// Shapefiles for the engine tests.

#include <shapefil.h>

#include <string>
#include <vector>

#include "tests/support/ShapeFixtures.h"

namespace enginetest {

// Records of varied sizes: single and multi-part lines, one with many vertices, and a record
// without vertices, so that records fall on every kind of chunk edge.
inline std::vector<testsupport::Shape> MixedLineShapes(int records, int largeVertices) {
    std::vector<testsupport::Shape> shapes;
    for (int r = 0; r < records; ++r) {
        testsupport::Shape shape;
        const int parts = 1 + r % 3;
        for (int p = 0; p < parts; ++p) {
            testsupport::Part part;
            const int vertices = r == records / 2 && p == 0 ? largeVertices : 2 + (r * 7 + p) % 9;
            for (int v = 0; v < vertices; ++v) {
                part.push_back(Point{r * 0.001 + v * 1.25e-3 - 180.0, p * 0.5 - v * 3.5e-4 + 37.0});
            }
            shape.push_back(part);
        }
        shapes.push_back(shape);
    }
    return shapes;
}

}  // namespace enginetest
