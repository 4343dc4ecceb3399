#include "fullkml/BoxTree.h"

#include <algorithm>
#include <cmath>

namespace fullkml {

namespace {

constexpr std::size_t kFanOut = 16;

// NaN sorts last instead of breaking the order.
double SortKey(double low, double high) {
    const double centre = low / 2 + high / 2;
    return std::isnan(centre) ? std::numeric_limits<double>::infinity() : centre;
}

}  // namespace

void Cover(Extent& box, const Extent& other) {
    box.xmin = std::min(box.xmin, other.xmin);
    box.ymin = std::min(box.ymin, other.ymin);
    box.xmax = std::max(box.xmax, other.xmax);
    box.ymax = std::max(box.ymax, other.ymax);
}

CBoxTree::CBoxTree(const std::vector<Extent>& boxes, const std::vector<int>& ids) {
    m_entries.reserve(boxes.size());
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        m_entries.push_back({boxes[i], ids[i]});
    }
    // Sort-tile-recursive packing: vertical slices by x, each sorted by y, so that the boxes
    // of a node lie near each other.
    const auto byX = [](const Entry& a, const Entry& b) {
        return SortKey(a.box.xmin, a.box.xmax) < SortKey(b.box.xmin, b.box.xmax);
    };
    const auto byY = [](const Entry& a, const Entry& b) {
        return SortKey(a.box.ymin, a.box.ymax) < SortKey(b.box.ymin, b.box.ymax);
    };
    std::sort(m_entries.begin(), m_entries.end(), byX);
    const std::size_t leaves = (m_entries.size() + kFanOut - 1) / kFanOut;
    const auto slices = static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(leaves))));
    const std::size_t perSlice = std::max<std::size_t>(1, slices) * kFanOut;
    for (std::size_t at = 0; at < m_entries.size(); at += perSlice) {
        const auto end = m_entries.begin() +
                         static_cast<std::ptrdiff_t>(std::min(at + perSlice, m_entries.size()));
        std::sort(m_entries.begin() + static_cast<std::ptrdiff_t>(at), end, byY);
    }
    std::vector<Node> level;
    for (std::size_t at = 0; at < m_entries.size(); at += kFanOut) {
        Node node{kNoBox, static_cast<std::uint32_t>(at),
                  static_cast<std::uint32_t>(std::min(at + kFanOut, m_entries.size()))};
        for (std::uint32_t e = node.first; e < node.end; ++e) {
            Cover(node.box, m_entries[e].box);
        }
        level.push_back(node);
    }
    m_levels.push_back(std::move(level));
    while (m_levels.back().size() > 1) {
        const std::vector<Node>& below = m_levels.back();
        std::vector<Node> above;
        for (std::size_t at = 0; at < below.size(); at += kFanOut) {
            Node node{kNoBox, static_cast<std::uint32_t>(at),
                      static_cast<std::uint32_t>(std::min(at + kFanOut, below.size()))};
            for (std::uint32_t n = node.first; n < node.end; ++n) {
                Cover(node.box, below[n].box);
            }
            above.push_back(node);
        }
        m_levels.push_back(std::move(above));
    }
}

std::vector<int> CBoxTree::Containing(const Extent& inner) const {
    std::vector<int> found;
    if (m_entries.empty()) {
        return found;
    }
    // A node whose box does not contain inner holds no box that does. NaN bounds fail
    // Contains, and leave no trace in a node's box: such a box is never found, as it never
    // contains anything.
    struct Visit {
        std::size_t level;
        std::uint32_t node;
    };
    std::vector<Visit> stack;
    const std::size_t top = m_levels.size() - 1;
    for (std::uint32_t n = 0; n < m_levels[top].size(); ++n) {
        stack.push_back({top, n});
    }
    while (!stack.empty()) {
        const Visit visit = stack.back();
        stack.pop_back();
        const Node& node = m_levels[visit.level][visit.node];
        if (!Contains(node.box, inner)) {
            continue;
        }
        for (std::uint32_t child = node.first; child < node.end; ++child) {
            if (visit.level > 0) {
                stack.push_back({visit.level - 1, child});
            } else if (Contains(m_entries[child].box, inner)) {
                found.push_back(m_entries[child].id);
            }
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace fullkml
