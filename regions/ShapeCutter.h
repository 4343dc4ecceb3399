#pragma once
// A shape cut along the cells of the archive's quadtree until each piece holds few enough
// vertices for a tile: lines split where they cross a cell edge, polygon rings clipped to the
// cell (holes too), multipoints shared out. A polygon piece carries, after its rings, the part
// of its rings' own boundary inside the cell as lines, so that its outline can be drawn without
// the cell edges. A point where a cut crosses a segment is computed from the segment's ends in
// one order whichever side asks, so neighbouring pieces meet exactly.

#include <cstdint>
#include <vector>

#include "fullkml/GeometryKml.h"

namespace regions {

// The plan's grid: the root cell, a square of side degrees, and its deepest level.
struct CutGrid {
    double originX = 0;
    double originY = 0;
    double side = 1;
    int deepest = 0;
    // A piece of at most this many vertices is cut no further.
    std::size_t limit = 0;
};

struct ShapePiece {
    int level = 0;
    std::uint32_t column = 0;
    std::uint32_t row = 0;
    std::vector<int> partStarts;
    std::vector<double> x;
    std::vector<double> y;
    std::vector<double> z;  // empty without altitudes
    // Of a polygon piece: the first part that is outline, not ring; -1 for other shapes.
    int outlineFrom = -1;

    fullkml::ShapeArrays Arrays(int shapeType) const;
};

// The pieces of shape (a line, polygon or multipoint) in the order of the quadtree's cells,
// depth first; none for other shapes. A ring clipped to nothing or to no area is left out.
// The cells of the first levels are cut on up to workers threads, to the same pieces.
std::vector<ShapePiece> CutShape(const fullkml::ShapeArrays& shape, const CutGrid& grid,
                                 unsigned workers = 1);

// How many levels below its own cell a polygon's piece is cut into groups at most.
inline constexpr int kGroupLevels = 6;

// A polygon's piece (rings, then its outline lines from piece.outlineFrom on) cut to the cell
// at level, column, row, cut further down the same grid (to grid.deepest at most) until each
// group holds at most grid.limit vertices: each group's rings and the outline lines in its
// cell, the groups' fills meeting exactly as the pieces' do.
std::vector<ShapePiece> CutPieceGroups(const fullkml::ShapeArrays& piece, const CutGrid& grid,
                                       int level, std::uint32_t column, std::uint32_t row);

}  // namespace regions
