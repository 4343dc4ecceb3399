#include "regions/TileTree.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <deque>
#include <limits>
#include <numeric>
#include <utility>

#include "regions/LargeArrays.h"
#include "regions/RunTasks.h"

namespace regions {

namespace {

constexpr int kMaxLevels = 30;
// A tile's box is at least this part of its cell across, so that a single point has a Region
// of some size whose Lod can be reached.
constexpr double kMinBoxPart = 1.0 / 8;
constexpr double kPi = 3.14159265358979323846;

std::uint64_t Spread(std::uint32_t v) {
    std::uint64_t x = v;
    x = (x | (x << 16)) & 0x0000FFFF0000FFFFull;
    x = (x | (x << 8)) & 0x00FF00FF00FF00FFull;
    x = (x | (x << 4)) & 0x0F0F0F0F0F0F0F0Full;
    x = (x | (x << 2)) & 0x3333333333333333ull;
    x = (x | (x << 1)) & 0x5555555555555555ull;
    return x;
}

// The deepest level whose cells are still as wide as the exact view needs: a leaf shows from
// lodPixels across, and at the exact view a cell of c degrees is c * pixels-per-degree wide.
int DeepestLevel(double side, const RegionLimits& limits) {
    const double pixelsPerDegree = limits.viewPixels / (limits.exactViewMetres / kMetresPerDegree);
    const double smallestCell = limits.lodPixels / pixelsPerDegree;
    int level = 0;
    while (level < kMaxLevels && side / std::ldexp(1.0, level + 1) >= smallestCell) {
        ++level;
    }
    return level;
}

TileBox Union(const TileBox& a, const TileBox& b) {
    return {std::min(a.west, b.west), std::min(a.south, b.south), std::max(a.east, b.east),
            std::max(a.north, b.north)};
}

TileBox Grown(TileBox box, double minimum) {
    const auto grow = [minimum](double& low, double& high, double lowest, double highest) {
        if (high - low < minimum) {
            const double centre = (low + high) / 2;
            low = std::max(lowest, centre - minimum / 2);
            high = std::min(highest, centre + minimum / 2);
        }
    };
    grow(box.west, box.east, -180, 180);
    grow(box.south, box.north, -90, 90);
    return box;
}

using Keyed = std::pair<std::uint64_t, std::uint32_t>;

// Items a task of the plan's passes over the shapes takes at least: fewer would cost more to
// hand out than to do.
constexpr std::size_t kLeastPerTask = std::size_t{1} << 14;

// Runs task(begin, end) over [0, count) in ranges, on up to workers threads.
template <typename Task>
void ForRanges(std::size_t count, unsigned workers, const Task& task) {
    const std::size_t ranges =
        std::clamp<std::size_t>(count / kLeastPerTask, 1, std::size_t{4} * std::max(workers, 1u));
    RunTasks(ranges, workers,
             [&](std::size_t r) { task(count * r / ranges, count * (r + 1) / ranges); });
}

// Sorts [first, last) by key in passes over the key's low bits, each keeping the order of
// equal digits, through scratch of the same size: linear time, and stable.
void RadixSort(Keyed* first, Keyed* last, Keyed* scratch, int bits) {
    constexpr int kDigitBits = 11;
    constexpr std::uint64_t kDigitMask = (std::uint64_t{1} << kDigitBits) - 1;
    const std::size_t count = static_cast<std::size_t>(last - first);
    Keyed* from = first;
    Keyed* to = scratch;
    for (int shift = 0; shift < bits; shift += kDigitBits) {
        std::array<std::size_t, std::size_t{1} << kDigitBits> starts{};
        for (std::size_t k = 0; k < count; ++k) {
            ++starts[(from[k].first >> shift) & kDigitMask];
        }
        std::size_t start = 0;
        for (std::size_t& digit : starts) {
            start += std::exchange(digit, start);
        }
        for (std::size_t k = 0; k < count; ++k) {
            to[starts[(from[k].first >> shift) & kDigitMask]++] = from[k];
        }
        std::swap(from, to);
    }
    if (from != first) {
        std::copy(from, from + count, first);
    }
}

// Sorts by key keeping the order of equal keys: the shapes come in record order, so the order
// is that of sorting the pairs. Ranges are sorted side by side, then merged pairwise, each
// merge taking the earlier range's pair first on equal keys.
void SortByKey(std::vector<Keyed>& keyed, int bits, unsigned workers) {
    std::vector<Keyed> scratch;
    ReserveOnHugePages(scratch, keyed.size());
    scratch.resize(keyed.size());
    // A power of two, so that the merges pair them all up.
    const std::size_t ranges = std::bit_floor(
        std::clamp<std::size_t>(keyed.size() / kLeastPerTask, 1, std::max(workers, 1u)));
    std::vector<std::size_t> bounds;
    for (std::size_t r = 0; r <= ranges; ++r) {
        bounds.push_back(keyed.size() * r / ranges);
    }
    RunTasks(ranges, workers, [&](std::size_t r) {
        RadixSort(keyed.data() + bounds[r], keyed.data() + bounds[r + 1],
                  scratch.data() + bounds[r], bits);
    });
    for (std::size_t width = 1; width < ranges; width *= 2) {
        RunTasks(ranges / (2 * width), workers, [&](std::size_t m) {
            const std::size_t begin = bounds[2 * width * m];
            const std::size_t middle = bounds[2 * width * m + width];
            const std::size_t end = bounds[2 * width * (m + 1)];
            const auto less = [](const Keyed& a, const Keyed& b) { return a.first < b.first; };
            std::merge(keyed.begin() + static_cast<std::ptrdiff_t>(begin),
                       keyed.begin() + static_cast<std::ptrdiff_t>(middle),
                       keyed.begin() + static_cast<std::ptrdiff_t>(middle),
                       keyed.begin() + static_cast<std::ptrdiff_t>(end),
                       scratch.begin() + static_cast<std::ptrdiff_t>(begin), less);
            std::copy(scratch.begin() + static_cast<std::ptrdiff_t>(begin),
                      scratch.begin() + static_cast<std::ptrdiff_t>(end),
                      keyed.begin() + static_cast<std::ptrdiff_t>(begin));
        });
    }
}

// The square root of the box's area in degrees of latitude squared, as a view looking down
// on it sees it.
double ProjectedSide(const TileBox& box) {
    const double latitude = (box.south + box.north) / 2 * kPi / 180;
    const double width = (box.east - box.west) * std::max(std::cos(latitude), 1e-6);
    return std::sqrt(std::max(width * (box.north - box.south), 0.0));
}

}  // namespace

std::string Tile::EntryName() const {
    return TileNames().Document(*this);
}

std::string Tile::PlacemarksEntryName() const {
    return TileNames().Placemarks(*this);
}

std::string TileHref(const Tile& from, const std::string& entry) {
    return TileNames().Href(from, entry);
}

namespace {

std::string CellName(const Tile& tile) {
    return std::to_string(tile.level) + "-" + std::to_string(tile.column) + "-" +
           std::to_string(tile.row);
}

}  // namespace

std::string TileNames::Document(const Tile& tile) const {
    if (tile.level == 0 && rootIsDocument) {
        return "doc.kml";
    }
    return folder + CellName(tile) + ".kml";
}

std::string TileNames::Placemarks(const Tile& tile) const {
    return folder + CellName(tile) + "-placemarks.kml";
}

std::string TileNames::Href(const Tile& from, const std::string& entry) const {
    // Tiles lie side by side in the folder; doc.kml, where it is a tile, above them.
    return from.level == 0 && rootIsDocument ? entry : entry.substr(folder.size());
}

std::string TileNames::Top() const {
    std::string up;
    for (const char c : folder) {
        up.append(c == '/' ? "../" : "");
    }
    return up;
}

double TilePlan::CellSize(int level) const {
    return side / std::ldexp(1.0, level);
}

PlanGrid GridOf(const std::vector<ShapeEntry>& entries, const RegionLimits& limits,
                unsigned workers) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    struct Bounds {
        double minX = kInf, minY = kInf, maxX = -kInf, maxY = -kInf;
        bool empty = true;
    };
    // Each range's bounds on its own, then all of them: minima and maxima in any order.
    std::vector<Bounds> ranges(std::size_t{4} * std::max(workers, 1u) + 1);
    std::atomic<std::size_t> taken{0};
    ForRanges(entries.size(), workers, [&](std::size_t begin, std::size_t end) {
        Bounds& b = ranges[taken++];
        for (std::size_t i = begin; i < end; ++i) {
            const ShapeEntry& e = entries[i];
            if (e.HasGeometry()) {
                b.minX = std::min(b.minX, e.minX);
                b.minY = std::min(b.minY, e.minY);
                b.maxX = std::max(b.maxX, e.maxX);
                b.maxY = std::max(b.maxY, e.maxY);
                b.empty = false;
            }
        }
    });
    PlanGrid grid;
    double minX = kInf;
    double minY = kInf;
    double maxX = -kInf;
    double maxY = -kInf;
    for (const Bounds& b : ranges) {
        minX = std::min(minX, b.minX);
        minY = std::min(minY, b.minY);
        maxX = std::max(maxX, b.maxX);
        maxY = std::max(maxY, b.maxY);
        grid.empty = grid.empty && b.empty;
    }
    if (grid.empty) {
        return grid;
    }
    grid.originX = minX;
    grid.originY = minY;
    grid.side = std::max({maxX - minX, maxY - minY, 1e-9});
    grid.deepest = DeepestLevel(grid.side, limits);
    return grid;
}

TilePlan PlanTiles(const std::vector<ShapeEntry>& entries, const RegionLimits& limits,
                   unsigned workers) {
    TilePlan plan;
    for (std::uint32_t i = 0; i < entries.size(); ++i) {
        const ShapeEntry& e = entries[i];
        if (e.replaced) {
            continue;
        }
        if (!e.HasGeometry()) {
            plan.withoutGeometry.push_back(i);
            continue;
        }
        plan.order.push_back(i);
    }
    Tile root;
    const PlanGrid grid = GridOf(entries, limits, workers);
    if (plan.order.empty()) {
        plan.tiles.push_back(root);
        return plan;
    }
    const double minX = grid.originX;
    const double minY = grid.originY;
    plan.originX = minX;
    plan.originY = minY;
    plan.side = grid.side;
    const int deepest = grid.deepest;
    // Every shape's place in the cells of the deepest level, as one interleaved key.
    const double cells = std::ldexp(1.0, deepest);
    const auto cellOf = [&](double v, double origin) {
        const double c = std::floor((v - origin) / plan.side * cells);
        return static_cast<std::uint32_t>(std::clamp(c, 0.0, cells - 1));
    };
    const std::size_t count = plan.order.size();
    std::vector<Keyed> keyed;
    ReserveOnHugePages(keyed, count);
    keyed.resize(count);
    ForRanges(count, workers, [&](std::size_t begin, std::size_t end) {
        for (std::size_t k = begin; k < end; ++k) {
            const std::uint32_t i = plan.order[k];
            const ShapeEntry& e = entries[i];
            keyed[k] = {
                Spread(cellOf(e.CentreX(), minX)) | (Spread(cellOf(e.CentreY(), minY)) << 1), i};
        }
    });
    SortByKey(keyed, 2 * deepest, workers);
    ReserveOnHugePages(plan.keys, count);
    plan.keys.resize(count);
    std::vector<std::uint64_t> vertexSum;
    std::vector<std::uint64_t> byteSum;
    ReserveOnHugePages(vertexSum, count + 1);
    ReserveOnHugePages(byteSum, count + 1);
    vertexSum.resize(count + 1, 0);
    byteSum.resize(count + 1, 0);
    ForRanges(count, workers, [&](std::size_t begin, std::size_t end) {
        for (std::size_t k = begin; k < end; ++k) {
            // The entries are read in the order of the cells, scattered over the shapes.
            constexpr std::size_t kFetchAhead = 64;
            if (k + kFetchAhead < end) {
                __builtin_prefetch(&entries[keyed[k + kFetchAhead].second]);
            }
            const ShapeEntry& e = entries[keyed[k].second];
            plan.order[k] = keyed[k].second;
            plan.keys[k] = {e.minX,
                            e.minY,
                            e.maxX,
                            e.maxY,
                            static_cast<float>(std::max(e.maxX - e.minX, e.maxY - e.minY)),
                            e.index};
            vertexSum[k + 1] = static_cast<std::uint64_t>(e.vertices);
            byteSum[k + 1] = e.headBytes + 40u * static_cast<std::uint64_t>(e.vertices);
        }
    });
    std::partial_sum(vertexSum.begin(), vertexSum.end(), vertexSum.begin());
    std::partial_sum(byteSum.begin(), byteSum.end(), byteSum.begin());

    root.begin = 0;
    root.end = count;
    plan.tiles.push_back(root);
    for (std::size_t t = 0; t < plan.tiles.size(); ++t) {
        Tile tile = plan.tiles[t];
        tile.vertices = vertexSum[tile.end] - vertexSum[tile.begin];
        const bool small = tile.vertices <= limits.tileVertices &&
                           byteSum[tile.end] - byteSum[tile.begin] <= limits.tileBytes;
        tile.leaf = small || tile.level == deepest || tile.end - tile.begin == 1;
        if (!tile.leaf) {
            // The tile's keys are sorted, and so are their quadrants below it.
            const int shift = 2 * (deepest - tile.level - 1);
            const auto quadrantOf = [shift](const Keyed& k) { return (k.first >> shift) & 3u; };
            std::size_t k = tile.begin;
            while (k < tile.end) {
                const std::uint64_t quadrant = quadrantOf(keyed[k]);
                const std::size_t next = static_cast<std::size_t>(
                    std::partition_point(
                        keyed.begin() + static_cast<std::ptrdiff_t>(k),
                        keyed.begin() + static_cast<std::ptrdiff_t>(tile.end),
                        [&](const Keyed& key) { return quadrantOf(key) == quadrant; }) -
                    keyed.begin());
                Tile child;
                child.level = tile.level + 1;
                child.column = 2 * tile.column + static_cast<std::uint32_t>(quadrant & 1u);
                child.row = 2 * tile.row + static_cast<std::uint32_t>(quadrant >> 1);
                child.begin = k;
                child.end = next;
                tile.children.push_back(plan.tiles.size());
                plan.tiles.push_back(child);
                k = next;
            }
        }
        plan.tiles[t] = std::move(tile);
    }

    // The leaves' boxes side by side, then the others from the leaves up, so that every
    // child's box lies in its parent's.
    RunTasks(plan.tiles.size(), workers, [&](std::size_t t) {
        Tile& tile = plan.tiles[t];
        if (!tile.leaf) {
            return;
        }
        const ShapeKey& first = plan.keys[tile.begin];
        TileBox box{first.minX, first.minY, first.maxX, first.maxY};
        for (std::size_t k = tile.begin; k < tile.end; ++k) {
            const ShapeKey& e = plan.keys[k];
            box = Union(box, TileBox{e.minX, e.minY, e.maxX, e.maxY});
        }
        tile.box = Grown(box, plan.CellSize(tile.level) * kMinBoxPart);
    });
    for (std::size_t t = plan.tiles.size(); t-- > 0;) {
        Tile& tile = plan.tiles[t];
        const double cell = plan.CellSize(tile.level);
        if (!tile.leaf) {
            tile.box = plan.tiles[tile.children.front()].box;
            for (const std::size_t child : tile.children) {
                tile.box = Union(tile.box, plan.tiles[child].box);
            }
        }
        const double scale = ProjectedSide(tile.box) / cell;
        tile.minLodPixels = tile.level == 0 ? 0 : limits.lodPixels * scale;
        tile.maxLodPixels = tile.leaf ? -1 : 2 * limits.lodPixels * scale;
    }
    return plan;
}

}  // namespace regions
