#include "regions/GiantShapes.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "regions/PieceStyles.h"
#include "regions/ShapeCutter.h"
#include "regions/ShapeSpill.h"
#include "regions/TileTree.h"
#include "shp/ShapeTypes.h"

namespace regions {

namespace {

bool WriteAt(int fd, const std::string& bytes, std::uint64_t offset, int& error) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote =
            pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote <= 0) {
            error = wrote < 0 ? errno : 0;
            return false;
        }
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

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

}  // namespace

CutOutcome CutGiantShapes(int fd, std::vector<ShapeEntry>& entries, const RegionLimits& limits,
                          unsigned workers) {
    CutOutcome outcome;
    const PlanGrid plan = GridOf(entries, limits);
    if (plan.deepest == 0) {
        return outcome;  // one tile: nothing to share out
    }
    const CutGrid grid{plan.originX, plan.originY, plan.side, plan.deepest, limits.tileVertices};
    std::uint64_t end = entries.empty() ? 0 : entries.back().offset + entries.back().length;
    const std::size_t count = entries.size();
    std::string bytes;
    std::string record;
    SpilledShape shape;
    for (std::size_t i = 0; i < count; ++i) {
        if (static_cast<std::size_t>(entries[i].vertices) <= limits.tileVertices) {
            continue;
        }
        if (!ReadSpill(fd, entries[i].offset, entries[i].length, bytes) ||
            !ParseSpilledShape(bytes, shape)) {
            outcome.written = false;
            outcome.error = errno;
            return outcome;
        }
        const std::vector<ShapePiece> pieces = CutShape(shape.Arrays(), grid, workers);
        if (pieces.empty()) {
            continue;
        }
        const bool polygon = shp::FamilyOf(shape.shapeType) == shp::ShapeFamily::Polygon;
        const std::string head = polygon ? PieceHead(shape.head) : std::string(shape.head);
        for (const ShapePiece& piece : pieces) {
            if (piece.x.empty()) {
                continue;
            }
            record.clear();
            AppendSpillRecord(shape, head, piece.Arrays(shape.shapeType), piece.level, piece.column,
                              piece.row, record);
            if (!WriteAt(fd, record, end, outcome.error)) {
                outcome.written = false;
                return outcome;
            }
            ShapeEntry entry = EntryOf(piece, shape, head.size());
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
