// The walker's coverage measure: the screen cells a line meets, whether it has many vertices
// or few.

#include "fuzz/RegionWalker.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using regiontest::Archive;
using regiontest::TileDoc;

// A line of count + 1 vertices from (x0, y0) to (x1, y1), as a document of its own.
TileDoc Line(const std::string& name, double x0, double y0, double x1, double y1, int count,
             double maxLod) {
    TileDoc doc;
    doc.name = name;
    doc.hasContent = true;
    doc.content.box = {90, -90, 180, -180};
    doc.content.maxLod = maxLod;
    doc.runStarts.push_back(0);
    for (int i = 0; i <= count; ++i) {
        doc.points.push_back(x0 + (x1 - x0) * i / count);
        doc.points.push_back(y0 + (y1 - y0) * i / count);
    }
    doc.vertices = doc.points.size() / 2;
    return doc;
}

// At 60 pixels per degree on the equator a screen cell is a degree square. The line clips
// the corner of the cell east of 0 and north of 0 for its first 0.05 degrees, between two of
// the points half a cell apart that a measure taking points along the long segment would see.
TEST(RegionWalker, ALineOfFewVerticesCoversTheCellsItClips) {
    const double x0 = -10.25;
    const double y0 = 0.5;
    const double x1 = 9.75;
    const double y1 = y0 - (x1 - x0) * y0 / (0.05 - x0);
    Archive archive;
    archive.docs["leaf.kml"] = Line("leaf.kml", x0, y0, x1, y1, 2000, -1);
    archive.docs["inner.kml"] = Line("inner.kml", x0, y0, x1, y1, 1, 1024);
    regiontest::View view;
    view.pixelsPerDegree = 60;
    regiontest::ViewLoad load;
    load.drawn.insert("inner.kml");
    const regiontest::Coverage coverage = regiontest::CoverageOf(archive, view, load);
    EXPECT_EQ(coverage.sourceCells, 22u);  // 20 columns, and 2 where it crosses the equator
    EXPECT_EQ(coverage.coveredCells, coverage.sourceCells);
    EXPECT_EQ(coverage.drawnElsewhere, 0u);
}

// A drawn line half a pixel south of a row's edge (the equator), its source north of it: drawn
// elsewhere, but far only when no source lies within the pixels a simplified and rounded tile
// may stray by.
TEST(RegionWalker, DrawnGeometryNearItsSourceIsNotFar) {
    const double pixel = 1.0 / 60;  // at 60 pixels per degree
    struct Case {
        double sourcePixelsNorth;
        bool far;
    };
    for (const Case c : {Case{0.5, false}, Case{3, true}}) {
        SCOPED_TRACE(c.sourcePixelsNorth);
        const double north = c.sourcePixelsNorth * pixel;
        const double south = -pixel / 2;
        Archive archive;
        archive.docs["leaf.kml"] = Line("leaf.kml", -4.5, north, 4.5, north, 10, -1);
        archive.docs["inner.kml"] = Line("inner.kml", -4.5, south, 4.5, south, 1, 1024);
        regiontest::View view;
        view.pixelsPerDegree = 60;
        regiontest::ViewLoad load;
        load.drawn.insert("inner.kml");
        const regiontest::Coverage coverage = regiontest::CoverageOf(archive, view, load);
        EXPECT_EQ(coverage.sourceCells, 10u);
        EXPECT_EQ(coverage.coveredCells, 0u);
        EXPECT_EQ(coverage.drawnElsewhere, 10u);
        EXPECT_EQ(coverage.drawnFar, c.far ? 10u : 0u);
    }
}

}  // namespace
