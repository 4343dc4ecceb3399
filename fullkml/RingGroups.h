#pragma once
// Groups the rings of a shapefile polygon into polygons as the format defines them: clockwise
// rings are outer boundaries, counter-clockwise rings holes of the smallest outer ring that
// contains them; a hole that no outer ring contains is a polygon of its own.

#include <vector>

namespace fullkml {

struct RingSpan {
    int start;  // first vertex
    int count;  // vertices, at least one
};

struct RingGroup {
    int outer;               // index into the rings: the polygon's outer boundary
    std::vector<int> holes;  // indices of its holes, in ring order
};

// Twice the signed area of the ring (positive counter-clockwise, with y pointing up).
double TwiceSignedArea(const double* x, const double* y, const RingSpan& ring);

// The polygons the rings make, in the order of their outer boundary's ring.
std::vector<RingGroup> GroupRings(const double* x, const double* y,
                                  const std::vector<RingSpan>& rings);

}  // namespace fullkml
