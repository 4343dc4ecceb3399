#pragma once
// Full documents written from shapefiles on disk, read with shapelib record by record with
// the table row beside each, for the tests.

#include <string>
#include <vector>

#include "fullkml/FullDocument.h"

namespace fullkmltest {

struct ZPart {
    std::vector<double> x;
    std::vector<double> y;
    std::vector<double> z;  // empty: zeros
};
using ZShape = std::vector<ZPart>;  // no parts: a null record

// Writes a .shp/.shx pair of the type at path; records with no parts are null shapes.
void WriteShapes(const std::string& path, int shapeType, const std::vector<ZShape>& shapes);

struct FullKml {
    std::string kml;
    TextNotes notes;
};

// The whole document for the shapefile, its .dbf read in codePage when there is one.
FullKml WriteFullKml(const std::string& shpPath, const std::string& codePage,
                     const FullDocumentOptions& options);

}  // namespace fullkmltest
