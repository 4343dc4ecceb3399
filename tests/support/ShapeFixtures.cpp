#include "tests/support/ShapeFixtures.h"

#include <stdexcept>

namespace testsupport {

namespace {

struct Flattened {
    std::vector<int> starts;
    std::vector<double> xs;
    std::vector<double> ys;
};

Flattened Flatten(const Shape& parts) {
    Flattened out;
    for (const Part& part : parts) {
        out.starts.push_back(static_cast<int>(out.xs.size()));
        for (const Point& p : part) {
            out.xs.push_back(p.x);
            out.ys.push_back(p.y);
        }
    }
    return out;
}

}  // namespace

SHPObject* MakeShape(int shapeType, const Shape& parts, const std::vector<int>& partTypes) {
    Flattened flat = Flatten(parts);
    std::vector<int> types = partTypes;
    types.resize(flat.starts.size(), SHPP_RING);
    const bool isPoint = shapeType == SHPT_POINT;
    return SHPCreateObject(shapeType, -1, isPoint ? 0 : static_cast<int>(flat.starts.size()),
                           flat.starts.data(), types.data(), static_cast<int>(flat.xs.size()),
                           flat.xs.data(), flat.ys.data(), nullptr, nullptr);
}

SHPObject* MakeRawShape(int shapeType, const std::vector<int>& partStarts,
                        const std::vector<Point>& vertices) {
    std::vector<double> xs;
    std::vector<double> ys;
    for (const Point& p : vertices) {
        xs.push_back(p.x);
        ys.push_back(p.y);
    }
    std::vector<int> starts = partStarts;
    std::vector<int> types(starts.size(), SHPP_RING);
    SHPObject* shape =
        SHPCreateObject(shapeType, -1, static_cast<int>(starts.size()), starts.data(), types.data(),
                        static_cast<int>(xs.size()), xs.data(), ys.data(), nullptr, nullptr);
    // SHPCreateObject forces the first start to 0; a damaged record need not have it.
    for (std::size_t i = 0; i < starts.size(); ++i) {
        shape->panPartStart[i] = starts[i];
    }
    return shape;
}

void WriteShapefile(const std::string& path, int shapeType, const std::vector<Shape>& shapes) {
    SHPHandle handle = SHPCreate(path.c_str(), shapeType);
    if (handle == nullptr) {
        throw std::runtime_error("SHPCreate failed for " + path);
    }
    for (const Shape& shape : shapes) {
        ShapePtr object(MakeShape(shapeType, shape));
        SHPWriteObject(handle, -1, object.get());
    }
    SHPClose(handle);
}

std::vector<Shape> MakeLineShapes(int count, int pointsPerRecord) {
    std::vector<Shape> shapes;
    shapes.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        Part part;
        for (int k = 0; k < pointsPerRecord; ++k) {
            part.push_back(Point{i + 0.5 * k, -i - 0.25 * k});
        }
        shapes.push_back(Shape{part});
    }
    return shapes;
}

std::vector<Shape> MakeLineGrid(int count) {
    std::vector<Shape> shapes;
    shapes.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        Part part;
        for (int k = 0; k < 9; ++k) {
            const int column = i % 60;
            const int row = i / 60;
            part.push_back(
                Point{126.9 + column * 0.003 + k * 0.0002, 37.5 + row * 0.002 + (k % 2) * 0.0001});
        }
        shapes.push_back(Shape{part});
    }
    return shapes;
}

}  // namespace testsupport
