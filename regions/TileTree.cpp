#include "regions/TileTree.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <limits>
#include <utility>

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

// Sorts by key in passes over the key's low bits, each keeping the order of equal digits: the
// shapes come in record order, so the order is that of sorting the pairs, in linear time.
void SortByKey(std::vector<std::pair<std::uint64_t, std::uint32_t>>& keyed, int bits) {
    constexpr int kDigitBits = 11;
    constexpr std::uint64_t kDigitMask = (std::uint64_t{1} << kDigitBits) - 1;
    std::vector<std::pair<std::uint64_t, std::uint32_t>> sorted(keyed.size());
    for (int shift = 0; shift < bits; shift += kDigitBits) {
        std::array<std::size_t, std::size_t{1} << kDigitBits> starts{};
        for (const auto& k : keyed) {
            ++starts[(k.first >> shift) & kDigitMask];
        }
        std::size_t start = 0;
        for (std::size_t& digit : starts) {
            start += std::exchange(digit, start);
        }
        for (const auto& k : keyed) {
            sorted[starts[(k.first >> shift) & kDigitMask]++] = k;
        }
        keyed.swap(sorted);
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

PlanGrid GridOf(const std::vector<ShapeEntry>& entries, const RegionLimits& limits) {
    double minX = std::numeric_limits<double>::infinity();
    double minY = minX;
    double maxX = -minX;
    double maxY = -minX;
    PlanGrid grid;
    for (const ShapeEntry& e : entries) {
        if (e.HasGeometry()) {
            minX = std::min(minX, e.minX);
            minY = std::min(minY, e.minY);
            maxX = std::max(maxX, e.maxX);
            maxY = std::max(maxY, e.maxY);
            grid.empty = false;
        }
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

TilePlan PlanTiles(const std::vector<ShapeEntry>& entries, const RegionLimits& limits) {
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
    const PlanGrid grid = GridOf(entries, limits);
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
    std::vector<std::pair<std::uint64_t, std::uint32_t>> keyed;
    keyed.reserve(plan.order.size());
    for (const std::uint32_t i : plan.order) {
        const ShapeEntry& e = entries[i];
        keyed.emplace_back(
            Spread(cellOf(e.CentreX(), minX)) | (Spread(cellOf(e.CentreY(), minY)) << 1), i);
    }
    SortByKey(keyed, 2 * deepest);
    plan.keys.reserve(keyed.size());
    std::vector<std::uint64_t> vertexSum(keyed.size() + 1, 0);
    std::vector<std::uint64_t> byteSum(keyed.size() + 1, 0);
    for (std::size_t k = 0; k < keyed.size(); ++k) {
        // The entries are read in the order of the cells, scattered over the shapes.
        constexpr std::size_t kFetchAhead = 64;
        if (k + kFetchAhead < keyed.size()) {
            __builtin_prefetch(&entries[keyed[k + kFetchAhead].second]);
        }
        const ShapeEntry& e = entries[keyed[k].second];
        plan.order[k] = keyed[k].second;
        plan.keys.push_back({e.minX, e.minY, e.maxX, e.maxY,
                             static_cast<float>(std::max(e.maxX - e.minX, e.maxY - e.minY)),
                             e.index});
        vertexSum[k + 1] = vertexSum[k] + static_cast<std::uint64_t>(e.vertices);
        byteSum[k + 1] = byteSum[k] + e.headBytes + 40u * static_cast<std::uint64_t>(e.vertices);
    }

    root.begin = 0;
    root.end = keyed.size();
    plan.tiles.push_back(root);
    for (std::size_t t = 0; t < plan.tiles.size(); ++t) {
        Tile tile = plan.tiles[t];
        tile.vertices = vertexSum[tile.end] - vertexSum[tile.begin];
        const bool small = tile.vertices <= limits.tileVertices &&
                           byteSum[tile.end] - byteSum[tile.begin] <= limits.tileBytes;
        tile.leaf = small || tile.level == deepest || tile.end - tile.begin == 1;
        if (!tile.leaf) {
            const int shift = 2 * (deepest - tile.level - 1);
            std::size_t k = tile.begin;
            while (k < tile.end) {
                const std::uint64_t quadrant = (keyed[k].first >> shift) & 3u;
                std::size_t next = k;
                while (next < tile.end && ((keyed[next].first >> shift) & 3u) == quadrant) {
                    ++next;
                }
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

    // Boxes from the leaves up, so that every child's box lies in its parent's.
    for (std::size_t t = plan.tiles.size(); t-- > 0;) {
        Tile& tile = plan.tiles[t];
        const double cell = plan.CellSize(tile.level);
        if (tile.leaf) {
            const ShapeKey& first = plan.keys[tile.begin];
            TileBox box{first.minX, first.minY, first.maxX, first.maxY};
            for (std::size_t k = tile.begin; k < tile.end; ++k) {
                const ShapeKey& e = plan.keys[k];
                box = Union(box, TileBox{e.minX, e.minY, e.maxX, e.maxY});
            }
            tile.box = Grown(box, cell * kMinBoxPart);
        } else {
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
