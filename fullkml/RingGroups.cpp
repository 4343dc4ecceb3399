#include "fullkml/RingGroups.h"

#include <algorithm>
#include <cmath>

#include "fullkml/BoxTree.h"

namespace fullkml {

namespace {

struct RingFacts {
    double area;  // twice the signed area
    Extent box;
};

Extent BoxOf(const double* x, const double* y, const RingSpan& ring) {
    Extent box = kNoBox;
    for (int i = ring.start; i < ring.start + ring.count; ++i) {
        box.xmin = std::min(box.xmin, x[i]);
        box.xmax = std::max(box.xmax, x[i]);
        box.ymin = std::min(box.ymin, y[i]);
        box.ymax = std::max(box.ymax, y[i]);
    }
    return box;
}

enum class Where { inside, outside, boundary };

bool OnSegment(double px, double py, double ax, double ay, double bx, double by) {
    const double cross = (bx - ax) * (py - ay) - (by - ay) * (px - ax);
    return cross == 0 && px >= std::min(ax, bx) && px <= std::max(ax, bx) &&
           py >= std::min(ay, by) && py <= std::max(ay, by);
}

// Crossing test of a horizontal ray from the point; the ring is taken as closed.
Where Locate(double px, double py, const double* x, const double* y, const RingSpan& ring) {
    bool inside = false;
    const int end = ring.start + ring.count;
    for (int i = ring.start, j = end - 1; i < end; j = i++) {
        if (OnSegment(px, py, x[j], y[j], x[i], y[i])) {
            return Where::boundary;
        }
        if ((y[i] > py) != (y[j] > py) && px < (x[j] - x[i]) * (py - y[i]) / (y[j] - y[i]) + x[i]) {
            inside = !inside;
        }
    }
    return inside ? Where::inside : Where::outside;
}

// A hole may touch its outer ring: the first of its vertices that is not on the outer
// boundary decides. A hole lying wholly on it counts as inside.
bool RingInside(const double* x, const double* y, const RingSpan& hole, const RingSpan& outer) {
    for (int i = hole.start; i < hole.start + hole.count; ++i) {
        const Where where = Locate(x[i], y[i], x, y, outer);
        if (where != Where::boundary) {
            return where == Where::inside;
        }
    }
    return true;
}

}  // namespace

double TwiceSignedArea(const double* x, const double* y, const RingSpan& ring) {
    // Relative to the first vertex, which keeps large coordinates from swamping the sum.
    const double x0 = x[ring.start];
    const double y0 = y[ring.start];
    double sum = 0;
    const int end = ring.start + ring.count;
    for (int i = ring.start, j = end - 1; i < end; j = i++) {
        sum += (x[j] - x0) * (y[i] - y0) - (x[i] - x0) * (y[j] - y0);
    }
    return sum;
}

std::vector<RingGroup> GroupRings(const double* x, const double* y,
                                  const std::vector<RingSpan>& rings) {
    std::vector<RingFacts> facts;
    facts.reserve(rings.size());
    for (const RingSpan& ring : rings) {
        facts.push_back({TwiceSignedArea(x, y, ring), BoxOf(x, y, ring)});
    }
    // Zero-area rings have no orientation; they stand as outer boundaries of their own.
    const auto isHole = [&](std::size_t ring) { return facts[ring].area > 0; };

    std::vector<RingGroup> groups;
    std::vector<int> groupOfOuter(rings.size(), -1);
    for (std::size_t r = 0; r < rings.size(); ++r) {
        if (!isHole(r)) {
            groupOfOuter[r] = static_cast<int>(groups.size());
            groups.push_back({static_cast<int>(r), {}});
        }
    }
    // Candidates for each hole come from a tree of the outer rings' boxes, in ring order, so
    // that the smallest containing ring (the first of equal ones) wins as if every ring had
    // been tried.
    std::vector<Extent> outerBoxes;
    std::vector<int> outerIds;
    for (std::size_t r = 0; r < rings.size(); ++r) {
        if (!isHole(r)) {
            outerBoxes.push_back(facts[r].box);
            outerIds.push_back(static_cast<int>(r));
        }
    }
    const CBoxTree outers(outerBoxes, outerIds);
    for (std::size_t h = 0; h < rings.size(); ++h) {
        if (!isHole(h)) {
            continue;
        }
        int best = -1;
        for (const int o : outers.Containing(facts[h].box)) {
            if (best >= 0 && std::fabs(facts[o].area) >= std::fabs(facts[best].area)) {
                continue;
            }
            if (RingInside(x, y, rings[h], rings[o])) {
                best = o;
            }
        }
        if (best >= 0) {
            groups[groupOfOuter[best]].holes.push_back(static_cast<int>(h));
        } else {
            groups.push_back({static_cast<int>(h), {}});
        }
    }
    // In the order of each polygon's outer boundary.
    std::sort(groups.begin(), groups.end(),
              [](const RingGroup& a, const RingGroup& b) { return a.outer < b.outer; });
    return groups;
}

}  // namespace fullkml
