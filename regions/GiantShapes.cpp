#include "regions/GiantShapes.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <unordered_map>

#include "io/PositionalIo.h"
#include "regions/ShapeCutter.h"
#include "regions/ShapeSpill.h"
#include "regions/TileTree.h"
#include "shp/ShapeTypes.h"

namespace regions {

namespace {

// A piled shape is cut into pieces of at most this part of a tile's vertices.
constexpr std::size_t kPiledPieceParts = 8;
// What the plan reckons a vertex costs in a tile's KML.
constexpr std::uint64_t kSpilledBytesPerVertex = 40;

ShapeEntry EntryOf(const ShapePiece& piece, const SpilledShape& shape, std::size_t headBytes) {
    ShapeEntry entry;
    entry.index = shape.index;
    entry.piece = true;
    entry.vertices = static_cast<std::int32_t>(piece.x.size());
    entry.headBytes = static_cast<std::uint32_t>(headBytes);
    const auto [minX, maxX] = std::minmax_element(piece.x.begin(), piece.x.end());
    const auto [minY, maxY] = std::minmax_element(piece.y.begin(), piece.y.end());
    entry.minX = *minX;
    entry.maxX = *maxX;
    entry.minY = *minY;
    entry.maxY = *maxY;
    return entry;
}

// The shapes a plan would pile up: each lies whole in the deepest cell that holds its centre,
// so shapes of many cells' extent centred in one cell (concentric contours around a summit)
// all land in that cell's leaf, which no split can share out. Where the shapes centred in a
// deepest cell add up to more than a tile holds, those that reach out of the cell are
// marked, to be cut into pieces that each land where they lie.
std::vector<bool> PiledShapes(const std::vector<ShapeEntry>& entries, const PlanGrid& plan,
                              const RegionLimits& limits) {
    const double cells = std::ldexp(1.0, plan.deepest);
    const double cell = plan.side / cells;
    const auto cellOf = [&](double v, double origin) {
        return static_cast<std::uint64_t>(
            std::clamp(std::floor((v - origin) / cell), 0.0, cells - 1));
    };
    const auto keyOf = [&](const ShapeEntry& e) {
        return cellOf(e.CentreX(), plan.originX) << 32 | cellOf(e.CentreY(), plan.originY);
    };
    struct Load {
        std::uint64_t vertices = 0;
        std::uint64_t bytes = 0;
    };
    const auto reachesOut = [&](const ShapeEntry& e, std::uint64_t key) {
        const double west = plan.originX + static_cast<double>(key >> 32) * cell;
        const double south = plan.originY + static_cast<double>(key & 0xFFFFFFFFu) * cell;
        return e.minX < west || e.maxX > west + cell || e.minY < south || e.maxY > south + cell;
    };
    // Only a shape that reaches out of its cell can be piled: the loads of those shapes' cells
    // alone are summed (none at all for points).
    std::unordered_map<std::uint64_t, Load> loads;
    for (const ShapeEntry& e : entries) {
        if (e.HasGeometry() && reachesOut(e, keyOf(e))) {
            loads.try_emplace(keyOf(e));
        }
    }
    std::vector<bool> piled(entries.size(), false);
    if (loads.empty()) {
        return piled;
    }
    for (const ShapeEntry& e : entries) {
        if (!e.HasGeometry()) {
            continue;
        }
        const auto load = loads.find(keyOf(e));
        if (load != loads.end()) {
            load->second.vertices += static_cast<std::uint64_t>(e.vertices);
            load->second.bytes +=
                e.headBytes + kSpilledBytesPerVertex * static_cast<std::uint64_t>(e.vertices);
        }
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const ShapeEntry& e = entries[i];
        if (!e.HasGeometry()) {
            continue;
        }
        const std::uint64_t key = keyOf(e);
        const auto load = loads.find(key);
        piled[i] = load != loads.end() &&
                   (load->second.vertices > limits.tileVertices ||
                    load->second.bytes > limits.tileBytes) &&
                   reachesOut(e, key);
    }
    return piled;
}

}  // namespace

CutOutcome CutGiantShapes(int fd, std::vector<ShapeEntry>& entries, const RegionLimits& limits,
                          unsigned workers) {
    CutOutcome outcome;
    const PlanGrid plan = GridOf(entries, limits, workers);
    if (plan.deepest == 0) {
        return outcome;  // one tile: nothing to share out
    }
    const CutGrid grid{plan.originX, plan.originY, plan.side, plan.deepest, limits.tileVertices};
    // A piled shape's pieces are smaller, so that the pile spreads over the cells around it.
    const CutGrid piledGrid{plan.originX, plan.originY, plan.side, plan.deepest,
                            std::max<std::size_t>(limits.tileVertices / kPiledPieceParts, 1)};
    const std::vector<bool> piled = PiledShapes(entries, plan, limits);
    std::uint64_t end = entries.empty() ? 0 : entries.back().offset + entries.back().length;
    const std::size_t count = entries.size();
    std::string bytes;
    std::string record;
    SpilledShape shape;
    for (std::size_t i = 0; i < count; ++i) {
        const bool giant = static_cast<std::size_t>(entries[i].vertices) > limits.tileVertices;
        if (!giant && !piled[i]) {
            continue;
        }
        if (!ReadSpill(fd, entries[i].offset, entries[i].length, bytes) ||
            !ParseSpilledShape(bytes, shape)) {
            outcome.written = false;
            outcome.error = errno;
            return outcome;
        }
        const std::vector<ShapePiece> pieces =
            CutShape(shape.Arrays(), giant ? grid : piledGrid, workers);
        // One piece is the shape itself, already inside one deepest cell: it stays whole, so
        // that no outline is written beside its own rings.
        if (pieces.size() < 2u) {
            continue;
        }
        const bool polygon = shp::FamilyOf(shape.shapeType) == shp::ShapeFamily::Polygon;
        const OwnedHead head = PieceHead(shape);
        for (const ShapePiece& piece : pieces) {
            if (piece.x.empty()) {
                continue;
            }
            record.clear();
            AppendSpillRecord(shape, head.View(), piece.Arrays(shape.shapeType), piece.level,
                              piece.column, piece.row, record);
            if (const auto wrote = io::WriteFullyAt(fd, end, record); !wrote) {
                outcome.error = wrote.Error().error;
                outcome.written = false;
                return outcome;
            }
            ShapeEntry entry = EntryOf(piece, shape, head.text.size());
            entry.offset = end;
            entry.length = record.size();
            end += record.size();
            entries.push_back(entry);
        }
        entries[i].replaced = true;
        outcome.polygonPieces = outcome.polygonPieces || polygon;
        ++outcome.shapesCut;
    }
    return outcome;
}

}  // namespace regions
