#include "tests/convert/KmlTestStores.h"

#include <stdexcept>

#include "spatial/ShpGeometry.h"

namespace kmltest {

using testsupport::Part;
using testsupport::Shape;

std::unique_ptr<TestStore> MakeStore(const std::vector<Shape>& shapes, int shapeType) {
    auto result = std::make_unique<TestStore>(kGeometryLine);
    std::int32_t id = 0;
    for (const Shape& shape : shapes) {
        result->store.Add(
            new CShpGeometry(id++, kGeometryLine, testsupport::MakeShape(shapeType, shape)));
    }
    return result;
}

std::unique_ptr<TestStore> LoadStore(const std::string& shpPath, GeometryKind kind) {
    SHPHandle handle = SHPOpen(shpPath.c_str(), "rb");
    if (handle == nullptr) {
        throw std::runtime_error("cannot open " + shpPath);
    }
    int count = 0;
    SHPGetInfo(handle, &count, nullptr, nullptr, nullptr);
    auto result = std::make_unique<TestStore>(kind);
    for (int i = 0; i < count; ++i) {
        result->store.Add(new CShpGeometry(i, kind, SHPReadObject(handle, i)));
    }
    SHPClose(handle);
    return result;
}

std::unique_ptr<TestStore> WorkedExampleStore() {
    return MakeStore(
        {Shape{Part{{126.978, 37.5665}, {127.0, 37.5}}, Part{{-1.5, 0.25}, {3.0, -4.125}}}});
}

const char kWorkedExampleKml[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\r\n"
    "<Document>\r\n"
    "<Style id=\"symbolLine\"><LineStyle><color>efffaa00</color><width>2</width></LineStyle>"
    "<PolyStyle><color>efffaa00</color></PolyStyle></Style>\r\n"
    "<Placemark>\r\n<styleUrl>#symbolLine</styleUrl>\r\n<LineString>\r\n<coordinates>\r\n"
    "126.978000,37.566500\r\n127.000000,37.500000\r\n"
    "</coordinates>\r\n</LineString>\r\n</Placemark>\r\n"
    "<Placemark>\r\n<styleUrl>#symbolLine</styleUrl>\r\n<LineString>\r\n<coordinates>\r\n"
    "-1.500000,0.250000\r\n3.000000,-4.125000\r\n"
    "</coordinates>\r\n</LineString>\r\n</Placemark>\r\n"
    "</Document>\r\n"
    "</kml>";

std::string ExpectedKml(const std::vector<std::vector<std::string>>& parts) {
    const std::string document = kWorkedExampleKml;
    const std::size_t firstPlacemark = document.find("<Placemark>");
    std::string text = document.substr(0, firstPlacemark);
    for (const std::vector<std::string>& lines : parts) {
        text += "<Placemark>\r\n<styleUrl>#symbolLine</styleUrl>\r\n<LineString>\r\n";
        text += "<coordinates>\r\n";
        for (const std::string& line : lines) {
            text += line + "\r\n";
        }
        text += "</coordinates>\r\n</LineString>\r\n</Placemark>\r\n";
    }
    return text + "</Document>\r\n</kml>";
}

}  // namespace kmltest
