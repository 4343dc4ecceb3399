#include "regions/TileDocument.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "fullkml/FullRecordFormatter.h"
#include "fullkml/GeometryKml.h"
#include "regions/ShapeSpill.h"
#include "regions/Simplify.h"

namespace regions {

namespace {

// Estimated bytes of one coordinate line, for the byte budget of a thinned tile.
constexpr std::size_t kBytesPerVertex = 40;
// Shapes tried after the budget first refused one, before the tile is taken as full.
constexpr std::size_t kRefusalsBeforeFull = 256;
// Times an inner tile is simplified again, each at twice the tolerance, to hold all the
// pieces of cut shapes in it: up to 16 times its pixel.
constexpr int kMostCoarsening = 5;

void AppendNumber(double value, std::string& out) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    out.append(text, result.ptr);
}

void AppendRegion(const Tile& tile, double minLod, double maxLod, std::string& out) {
    out.append("<Region>\r\n<LatLonAltBox>\r\n<north>");
    AppendNumber(tile.box.north, out);
    out.append("</north>\r\n<south>");
    AppendNumber(tile.box.south, out);
    out.append("</south>\r\n<east>");
    AppendNumber(tile.box.east, out);
    out.append("</east>\r\n<west>");
    AppendNumber(tile.box.west, out);
    out.append("</west>\r\n</LatLonAltBox>\r\n<Lod>\r\n<minLodPixels>");
    AppendNumber(minLod, out);
    out.append("</minLodPixels>\r\n<maxLodPixels>");
    AppendNumber(maxLod, out);
    out.append("</maxLodPixels>\r\n</Lod>\r\n</Region>\r\n");
}

void AppendNetworkLink(const Tile& from, const Tile& child, std::string& out) {
    out.append("<NetworkLink>\r\n");
    // Loaded from the child's first view on, for every deeper level behind it.
    AppendRegion(child, child.minLodPixels, -1, out);
    out.append("<Link>\r\n<href>").append(TileHref(from, child));
    out.append("</href>\r\n<viewRefreshMode>onRegion</viewRefreshMode>\r\n</Link>\r\n");
    out.append("</NetworkLink>\r\n");
}

// An extruded shape stands at its height above the ground in place of its altitudes, as in
// the native document.
void AppendPlacemark(const TileSources& sources, const SpilledShape& shape, ShapeArrays geometry,
                     std::string& out) {
    out.append(shape.head);
    std::vector<double> heights;
    if (shape.extruded) {
        heights.assign(static_cast<std::size_t>(geometry.vertexCount), shape.height);
        geometry.z = heights.data();
        geometry.extruded = true;
    }
    AppendGeometryKml(geometry, sources.document.Options().coordinates, out);
    CFullRecordFormatter::AppendPlacemarkTail(out);
}

bool ReadShape(const TileSources& sources, std::uint32_t entry, std::string& bytes,
               SpilledShape& shape) {
    const ShapeEntry& e = sources.entries[entry];
    if (!sources.mapped.empty()) {
        return e.offset + e.length <= sources.mapped.size() &&
               ParseSpilledShape(sources.mapped.substr(e.offset, e.length), shape);
    }
    return ReadSpill(sources.spill, e.offset, e.length, bytes) && ParseSpilledShape(bytes, shape);
}

// The shapes in record order (a cut shape's pieces together in the order they were cut), as
// they are.
bool AppendExact(const TileSources& sources, std::vector<std::uint32_t> shapes, std::string& out,
                 std::uint64_t& vertices) {
    std::sort(shapes.begin(), shapes.end(), [&](std::uint32_t a, std::uint32_t b) {
        const std::int32_t ia = sources.entries[a].index;
        const std::int32_t ib = sources.entries[b].index;
        return ia != ib ? ia < ib : a < b;
    });
    std::string bytes;
    SpilledShape shape;
    for (const std::uint32_t entry : shapes) {
        if (!ReadShape(sources, entry, bytes, shape)) {
            return false;
        }
        AppendPlacemark(sources, shape, shape.Arrays(), out);
        vertices += shape.x.size();
    }
    return true;
}

// The grids of thinning: each has twice the cells per side of the one before.
constexpr int kThinningGrids = 5;
// Each grid has two rounds: its cells' most visible shapes, then the shapes that reach
// farthest out in its cells (so that the edges of the data show too, not only its middle).
constexpr int kLastRound = 2 * kThinningGrids;

// The order in which an inner tile takes its shapes: first the most visible shape of each
// cell of the thinning grid, then of each cell of a grid twice as fine, and so on, then the
// rest; within each round by size on the map, then record order. So the budget spreads over
// the whole tile, at ever finer spacing, before any place gets a second shape.
struct Candidate {
    float size;
    std::int32_t index;
    std::uint32_t position;  // in the plan's order
    std::uint16_t column;    // in the finest grid
    std::uint16_t row;
    int round;
};

// Gives round to the shapes not yet picked that reach farthest west, east, south and
// north in each cell, ties to the earlier record.
template <typename CellOf>
std::size_t MarkEdges(const TilePlan& plan, std::vector<Candidate>& candidates, std::size_t cells,
                      const CellOf& cellOf, int round) {
    constexpr int kSides = 4;
    std::vector<int> edge(cells * kSides, -1);
    const auto reach = [&](const Candidate& c, int side) {
        const ShapeKey& key = plan.keys[c.position];
        switch (side) {
            case 0:
                return -key.minX;
            case 1:
                return key.maxX;
            case 2:
                return -key.minY;
            default:
                return key.maxY;
        }
    };
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const Candidate& c = candidates[i];
        if (c.round != kLastRound) {
            continue;
        }
        for (int side = 0; side < kSides; ++side) {
            int& chosen = edge[cellOf(c) * kSides + static_cast<std::size_t>(side)];
            if (chosen < 0) {
                chosen = static_cast<int>(i);
                continue;
            }
            const Candidate& other = candidates[static_cast<std::size_t>(chosen)];
            const double mine = reach(c, side);
            const double theirs = reach(other, side);
            if (mine > theirs || (mine == theirs && c.index < other.index)) {
                chosen = static_cast<int>(i);
            }
        }
    }
    std::size_t marked = 0;
    for (const int chosen : edge) {
        if (chosen >= 0 && candidates[static_cast<std::size_t>(chosen)].round != round) {
            candidates[static_cast<std::size_t>(chosen)].round = round;
            ++marked;
        }
    }
    return marked;
}

std::vector<std::uint32_t> ThinningOrder(const TileSources& sources, const Tile& tile) {
    const TilePlan& plan = sources.plan;
    const double cell = plan.CellSize(tile.level);
    const int finest = sources.limits.thinningGrid << (kThinningGrids - 1);
    const double west = plan.originX + cell * tile.column;
    const double south = plan.originY + cell * tile.row;
    const double perGridCell = finest / cell;
    // Larger first, then earlier records.
    const auto better = [](const Candidate& a, const Candidate& b) {
        return a.size != b.size ? a.size > b.size : a.index < b.index;
    };
    const auto gridOf = [&](double v, double origin) {
        return static_cast<std::uint16_t>(
            std::clamp(static_cast<int>(std::floor((v - origin) * perGridCell)), 0, finest - 1));
    };
    std::vector<Candidate> candidates;
    candidates.reserve(tile.end - tile.begin);
    for (std::size_t k = tile.begin; k < tile.end; ++k) {
        const ShapeKey& key = plan.keys[k];
        candidates.push_back({key.size, key.index, static_cast<std::uint32_t>(k),
                              gridOf(key.CentreX(), west), gridOf(key.CentreY(), south),
                              kLastRound});
    }
    // Every shape kept has a vertex at least, so no more than these are ever looked at, and
    // no finer grid need be gone through once the rounds hold that many.
    const std::size_t reach =
        std::min(candidates.size(), sources.limits.tileVertices + kRefusalsBeforeFull + 1);
    std::size_t picked = 0;
    for (int g = 0; g < kThinningGrids && picked < reach; ++g) {
        const int shift = kThinningGrids - 1 - g;
        const int grid = sources.limits.thinningGrid << g;
        const auto cellOf = [&](const Candidate& c) {
            return static_cast<std::size_t>(c.row >> shift) * static_cast<std::size_t>(grid) +
                   static_cast<std::size_t>(c.column >> shift);
        };
        const std::size_t cells = static_cast<std::size_t>(grid) * static_cast<std::size_t>(grid);
        std::vector<int> best(cells, -1);
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            const Candidate& c = candidates[i];
            int& chosen = best[cellOf(c)];
            if (c.round == kLastRound &&
                (chosen < 0 || better(c, candidates[static_cast<std::size_t>(chosen)]))) {
                chosen = static_cast<int>(i);
            }
        }
        const int round = 2 * g;
        for (const int chosen : best) {
            if (chosen >= 0) {
                candidates[static_cast<std::size_t>(chosen)].round = round;
                ++picked;
            }
        }
        picked += MarkEdges(plan, candidates, cells, cellOf, round + 1);
    }
    const auto before = [&](const Candidate& a, const Candidate& b) {
        return a.round != b.round ? a.round < b.round : better(a, b);
    };
    if (reach == 0) {
        return {};
    }
    std::nth_element(candidates.begin(),
                     candidates.begin() + static_cast<std::ptrdiff_t>(reach) - 1, candidates.end(),
                     before);
    candidates.resize(reach);
    std::sort(candidates.begin(), candidates.end(), before);
    std::vector<std::uint32_t> order;
    order.reserve(candidates.size());
    for (const Candidate& c : candidates) {
        order.push_back(plan.order[c.position]);
    }
    return order;
}

// Each kept placemark is formatted at once into one text; they go out in record order.
struct Kept {
    std::int32_t index;
    std::uint32_t entry;
    std::size_t begin;
    std::size_t end;
};

struct Thinned {
    std::vector<Kept> kept;
    std::string text;
    std::size_t vertices = 0;
    std::size_t pieces = 0;  // kept pieces of cut shapes
};

// The edges of the cell a piece was cut to, computed as the cutter computed them: an edge
// of column c at level l is the origin plus c cells of l, which is exact scaling of the
// cut's own odd multiple of a coarser cell.
CellEdges CellOf(const TilePlan& plan, const SpilledShape& piece) {
    const double cell = plan.CellSize(piece.cutLevel);
    return {plan.originX + static_cast<double>(piece.cutColumn) * cell,
            plan.originY + static_cast<double>(piece.cutRow) * cell,
            plan.originX + static_cast<double>(piece.cutColumn + 1) * cell,
            plan.originY + static_cast<double>(piece.cutRow + 1) * cell};
}

// The shapes in order simplified to tolerance, as many as the budget holds.
bool ThinAt(const TileSources& sources, const std::vector<std::uint32_t>& order, double tolerance,
            Thinned& thinned) {
    const RegionLimits& limits = sources.limits;
    std::size_t bytes = 0;
    std::size_t refusals = 0;
    std::string raw;
    SpilledShape shape;
    SimplifiedShape simplified;
    for (const std::uint32_t entry : order) {
        if (!ReadShape(sources, entry, raw, shape)) {
            return false;
        }
        const CellEdges cell = CellOf(sources.plan, shape);
        SimplifyShape(shape.Arrays(), tolerance, simplified, shape.cutLevel >= 0 ? &cell : nullptr);
        const std::size_t n = static_cast<std::size_t>(simplified.VertexCount());
        const std::size_t size = shape.head.size() + 64 + n * kBytesPerVertex;
        if (thinned.vertices + n > limits.tileVertices || bytes + size > limits.tileBytes) {
            if (++refusals > kRefusalsBeforeFull) {
                break;
            }
            continue;
        }
        thinned.vertices += n;
        bytes += size;
        thinned.pieces += sources.entries[entry].piece ? 1 : 0;
        const std::size_t begin = thinned.text.size();
        AppendPlacemark(sources, shape, simplified.Arrays(), thinned.text);
        thinned.kept.push_back({shape.index, entry, begin, thinned.text.size()});
    }
    return true;
}

// The shapes simplified to the tile's pixel, as many as the budget holds. The pieces of a
// cut shape are not given up: where the budget cannot hold them all, the tile is simplified
// again at twice the tolerance, so that the shape shows whole if coarser.
bool AppendThinned(const TileSources& sources, const Tile& tile, std::string& out,
                   std::uint64_t& written) {
    // Half the pixel of the tile's nearest view: the error stays below a pixel at every view
    // the tile shows at.
    double tolerance = sources.plan.CellSize(tile.level) / (2 * sources.limits.lodPixels);
    const std::vector<std::uint32_t> order = ThinningOrder(sources, tile);
    const std::size_t pieces = static_cast<std::size_t>(std::count_if(
        order.begin(), order.end(), [&](std::uint32_t e) { return sources.entries[e].piece; }));
    Thinned thinned;
    for (int coarser = 0;; ++coarser) {
        thinned = Thinned();
        if (!ThinAt(sources, order, tolerance, thinned)) {
            return false;
        }
        if (thinned.pieces == pieces || coarser == kMostCoarsening) {
            break;
        }
        tolerance *= 2;
    }
    std::sort(thinned.kept.begin(), thinned.kept.end(), [](const Kept& a, const Kept& b) {
        return a.index != b.index ? a.index < b.index : a.entry < b.entry;
    });
    for (const Kept& k : thinned.kept) {
        out.append(thinned.text, k.begin, k.end - k.begin);
    }
    written += thinned.vertices;
    return true;
}

}  // namespace

bool AppendTileDocument(const TileSources& sources, std::size_t index, std::string& out,
                        std::uint64_t& vertices) {
    const Tile& tile = sources.plan.tiles[index];
    out.append(index == 0 ? sources.rootHeader : sources.tileHeader);
    if (index == 0) {
        out.append(sources.legend);
        if (!AppendExact(sources, sources.plan.withoutGeometry, out, vertices)) {
            return false;
        }
    }
    if (tile.end > tile.begin) {
        out.append("<Folder>\r\n");
        AppendRegion(tile, tile.minLodPixels, tile.maxLodPixels, out);
        const auto first = sources.plan.order.begin() + static_cast<std::ptrdiff_t>(tile.begin);
        const auto last = sources.plan.order.begin() + static_cast<std::ptrdiff_t>(tile.end);
        const bool ok = tile.leaf ? AppendExact(sources, {first, last}, out, vertices)
                                  : AppendThinned(sources, tile, out, vertices);
        if (!ok) {
            return false;
        }
        out.append("</Folder>\r\n");
    }
    for (const std::size_t child : tile.children) {
        AppendNetworkLink(tile, sources.plan.tiles[child], out);
    }
    out.append(sources.document.Footer());
    return true;
}

}  // namespace regions
