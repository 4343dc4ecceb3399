#include "tests/fullkml/FullDocumentFixture.h"

#include <shapefil.h>

#include <filesystem>
#include <stdexcept>

#include "fullkml/FullRecordFormatter.h"

using namespace fullkml;

namespace fullkmltest {

void WriteShapes(const std::string& path, int shapeType, const std::vector<ZShape>& shapes) {
    SHPHandle shp = SHPCreate(path.c_str(), shapeType);
    if (shp == nullptr) {
        throw std::runtime_error("cannot create " + path);
    }
    for (const ZShape& shape : shapes) {
        std::vector<int> starts;
        std::vector<double> x;
        std::vector<double> y;
        std::vector<double> z;
        for (const ZPart& part : shape) {
            starts.push_back(static_cast<int>(x.size()));
            x.insert(x.end(), part.x.begin(), part.x.end());
            y.insert(y.end(), part.y.begin(), part.y.end());
            std::vector<double> pz = part.z;
            pz.resize(part.x.size(), 0.0);
            z.insert(z.end(), pz.begin(), pz.end());
        }
        const int type = shape.empty() ? SHPT_NULL : shapeType;
        const bool parted = type % 10 == 3 || type % 10 == 5;
        SHPObject* object = SHPCreateObject(type, -1, parted ? static_cast<int>(starts.size()) : 0,
                                            starts.data(), nullptr, static_cast<int>(x.size()),
                                            x.data(), y.data(), z.data(), nullptr);
        SHPWriteObject(shp, -1, object);
        SHPDestroyObject(object);
    }
    SHPClose(shp);
}

FullKml WriteFullKml(const std::string& shpPath, const std::string& codePage,
                     const FullDocumentOptions& options) {
    SHPHandle shp = SHPOpen(shpPath.c_str(), "rb");
    if (shp == nullptr) {
        throw std::runtime_error("cannot open " + shpPath);
    }
    const std::string dbfPath = std::filesystem::path(shpPath).replace_extension(".dbf");
    DBFHandle dbf = std::filesystem::exists(dbfPath) ? DBFOpen(dbfPath.c_str(), "rb") : nullptr;
    std::vector<dbf::DbfFieldInfo> fields;
    if (dbf != nullptr) {
        fields = dbf::ReadDbfFields(dbf);
    }
    const CFullDocument document(DocumentNameForPath(shpPath), fields, codePage, options);
    CFullRecordFormatter formatter(document);
    FullKml result;
    result.kml = document.Header();
    int count = 0;
    SHPGetInfo(shp, &count, nullptr, nullptr, nullptr);
    for (int i = 0; i < count; ++i) {
        SHPObject* object = SHPReadObject(shp, i);
        ShapeArrays shape;
        shape.shapeType = object->nSHPType;
        shape.partStarts = object->panPartStart;
        shape.partCount = object->nParts;
        shape.x = object->padfX;
        shape.y = object->padfY;
        shape.z = object->padfZ;
        shape.vertexCount = object->nVertices;
        std::string_view row;
        if (dbf != nullptr && i < DBFGetRecordCount(dbf)) {
            row = std::string_view(DBFReadTuple(dbf, i), dbf->nRecordLength);
        }
        formatter.AppendRecord(i, shape, row, result.kml);
        SHPDestroyObject(object);
    }
    result.kml += document.Footer();
    result.notes = document.HeaderNotes();
    result.notes.Merge(formatter.Notes());
    SHPClose(shp);
    if (dbf != nullptr) {
        DBFClose(dbf);
    }
    return result;
}

}  // namespace fullkmltest
