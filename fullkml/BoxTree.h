#pragma once
// A packed tree of axis-aligned boxes, built once: finds the boxes that contain a given box
// without looking at every box, for grouping the many rings of a polygon.

#include <cstdint>
#include <limits>
#include <vector>

namespace fullkml {

struct Box {
    double xmin = std::numeric_limits<double>::infinity();
    double ymin = std::numeric_limits<double>::infinity();
    double xmax = -std::numeric_limits<double>::infinity();
    double ymax = -std::numeric_limits<double>::infinity();

    // False whenever a bound is NaN.
    bool Contains(const Box& other) const {
        return other.xmin >= xmin && other.xmax <= xmax && other.ymin >= ymin && other.ymax <= ymax;
    }
    void Cover(const Box& other);
};

class CBoxTree {
public:
    // ids[i] names boxes[i] in the answers.
    CBoxTree(const std::vector<Box>& boxes, const std::vector<int>& ids);

    // The ids of the boxes that contain inner, in ascending order.
    std::vector<int> Containing(const Box& inner) const;

private:
    struct Node {
        Box box;
        std::uint32_t first;  // children: nodes (or entries, on the lowest level) [first, end)
        std::uint32_t end;
    };
    struct Entry {
        Box box;
        int id;
    };

    std::vector<Entry> m_entries;
    // Level by level, the root last; the lowest level's children are entries.
    std::vector<std::vector<Node>> m_levels;
};

}  // namespace fullkml
