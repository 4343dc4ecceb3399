#pragma once
// The numbers the regionated archive is built to: the view it is planned for, the size at
// which a tile's content shows, and what one tile may hold.

#include <cstddef>

namespace regions {

struct RegionLimits {
    // A tile's nominal cell shows from this many pixels across to twice as many; then its
    // children take over. With a 1920 x 1080 view, at most 5 x 4 cells of one level meet it.
    double lodPixels = 512;
    // Vertices and estimated KML bytes one tile holds; a tile above either is split, and the
    // simplified content of an inner tile is thinned to fit.
    std::size_t tileVertices = 8000;
    std::size_t tileBytes = std::size_t{1} << 20;
    // What an inner tile whose data fills its cell holds, in times the two above. Its
    // placemarks are loaded only while they show, so a view loads those of one level (the 5 x 4
    // tiles that meet it, and those that shapes reaching past their cells bring in), no
    // ancestor's; a tile that data fills in part holds that part of it (at least a
    // sixteenth), so that equal density reads the same across tiles. Bytes hold the many
    // small shapes (points, small polygons) near the vertices' budget they had: what their
    // heads cost counts.
    double innerVertexBudget = 2.5;
    double innerByteBudget = 1;
    // Cells per side of the coarsest grid that picks one shape per cell first when a tile is
    // thinned, then one per cell of grids twice, 4, 8 and 16 times as fine, so that the
    // density of what remains still shows where the data is.
    int thinningGrid = 16;
    // The narrowest view (metres across 1920 pixels) at which the deepest level, the exact
    // geometry, must already show.
    double exactViewMetres = 300;
    double viewPixels = 1920;
    // A leaf writes a polygon's piece of more vertices than this (two thirds of it with
    // altitudes) in groups of at most this many, each group's fill followed by its outline
    // lines: the outline repeats the fill's vertices, and deflate finds a repeat only within
    // 32 KiB of text, some 800 vertices of 40 bytes (or 530 of 60 with altitudes).
    std::size_t groupVertices = 1536;
};

// Metres per degree of latitude (WGS 84 mean).
inline constexpr double kMetresPerDegree = 111320;

}  // namespace regions
