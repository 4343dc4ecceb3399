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

// An outer ring with z, a hole inside it and a ring wound as a hole that lies outside it, so
// that one record puts every kind of ring into a polygon document.
inline const ZShape kSquareWithHoleAndStray = {
    {{0, 0, 10, 10, 0}, {0, 10, 10, 0, 0}, {1, 2, 3, 4, 1}},
    {{2, 4, 4, 2, 2}, {2, 2, 4, 4, 2}, {}},
    {{50, 51, 51, 50, 50}, {50, 50, 51, 51, 50}, {}},
};

// Writes a .shp/.shx pair of the type at path; records with no parts are null shapes.
void WriteShapes(const std::string& path, int shapeType, const std::vector<ZShape>& shapes);

struct FullKml {
    std::string kml;
    fullkml::TextNotes notes;
};

// The whole document for the shapefile, its .dbf read in codePage when there is one.
FullKml WriteFullKml(const std::string& shpPath, const std::string& codePage,
                     const fullkml::FullDocumentOptions& options);

}  // namespace fullkmltest
