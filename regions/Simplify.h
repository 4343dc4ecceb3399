#pragma once
// Shapes simplified to a tolerance (a tile's pixel): Douglas-Peucker on every line and ring.
// A ring keeps at least 4 points (3 corners and its closing point) and its orientation, so
// that it never collapses or turns inside out; a multipoint keeps one point per tolerance cell.

#include <vector>

#include "fullkml/GeometryKml.h"

namespace regions {

// A simplified copy of a shape, owning its arrays.
struct SimplifiedShape {
    int shapeType = 0;
    std::vector<int> partStarts;
    std::vector<double> x;
    std::vector<double> y;
    std::vector<double> z;
    int outlineFrom = -1;  // as ShapeArrays has it

    fullkml::ShapeArrays Arrays() const;
    int VertexCount() const { return static_cast<int>(x.size()); }
};

// The indices of the vertices of a line that Douglas-Peucker keeps at tolerance: always the
// first and the last.
void SimplifyLine(const double* x, const double* y, int count, double tolerance,
                  std::vector<int>& keep);

// The same for a closed ring, with at least 4 indices (fewer only when the ring has fewer)
// and the orientation of the original; the whole ring where no simplification keeps it.
void SimplifyRing(const double* x, const double* y, int count, double tolerance,
                  std::vector<int>& keep);

// The cell a polygon's piece was cut to: its rings keep every vertex on the cell's edges, so
// that the fills of neighbouring pieces still meet there exactly.
struct CellEdges {
    double west = 0, south = 0, east = 0, north = 0;
};

// The same for a closed ring whose vertices on the cell's edges stay: Douglas-Peucker between
// each two of them.
void SimplifyCutRing(const double* x, const double* y, int count, double tolerance,
                     const CellEdges& cell, std::vector<int>& keep);

// cell: of a polygon's piece, else null.
void SimplifyShape(const fullkml::ShapeArrays& shape, double tolerance, SimplifiedShape& out,
                   const CellEdges* cell = nullptr);

}  // namespace regions
