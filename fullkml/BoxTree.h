#pragma once
// A packed tree of axis-aligned boxes, built once: finds the boxes that contain a given box
// without looking at every box, for grouping the many rings of a polygon.

#include <cstdint>
#include <limits>
#include <vector>

#include "spatial/SpatialTypes.h"

namespace fullkml {

// The box of nothing yet, which every box it covers widens.
inline constexpr Extent kNoBox{
    std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
    -std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};

// Whether outer holds inner; false whenever a bound is NaN.
inline bool Contains(const Extent& outer, const Extent& inner) {
    return inner.xmin >= outer.xmin && inner.xmax <= outer.xmax && inner.ymin >= outer.ymin &&
           inner.ymax <= outer.ymax;
}
// Widens box to cover other too.
void Cover(Extent& box, const Extent& other);

class CBoxTree {
public:
    // ids[i] names boxes[i] in the answers.
    CBoxTree(const std::vector<Extent>& boxes, const std::vector<int>& ids);

    // The ids of the boxes that contain inner, in ascending order.
    std::vector<int> Containing(const Extent& inner) const;

private:
    struct Node {
        Extent box;
        std::uint32_t first;  // children: nodes (or entries, on the lowest level) [first, end)
        std::uint32_t end;
    };
    struct Entry {
        Extent box;
        int id;
    };

    std::vector<Entry> m_entries;
    // Level by level, the root last; the lowest level's children are entries.
    std::vector<std::vector<Node>> m_levels;
};

}  // namespace fullkml
