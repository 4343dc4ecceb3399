#include "regions/ThinnedTile.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "regions/Simplify.h"
#include "regions/SpillReads.h"
#include "regions/TileKml.h"
#include "regions/WorkerScratch.h"

namespace regions {

namespace {

// Estimated bytes of one coordinate line, for the byte budget of a thinned tile.
constexpr std::size_t kBytesPerVertex = 40;
// Times an inner tile is simplified again, each at twice the tolerance, to hold all the
// pieces of cut shapes in it: up to 16 times its pixel.
constexpr int kMostCoarsening = 5;

// Each kept placemark is formatted at once into one text; they go out in record order.
struct Kept {
    std::int32_t index;
    std::uint32_t entry;
    std::size_t begin;
    std::size_t end;
};

struct Thinned {
    std::vector<Kept> kept;
    std::string* text = nullptr;  // the worker's buffer of the kept placemarks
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

// The coordinates of an inner tile: rounded to half a pixel of its nearest view, where its
// cell is 2 x lodPixels across (fewer decimals where the native document asks for fewer).
// Only the leaves need every digit.
fullkml::CoordinateFormat InnerFormat(const TileSources& sources, const Tile& tile) {
    const double pixel = sources.plan.CellSize(tile.level) / (2 * sources.limits.lodPixels);
    // Rounding to d decimals moves a value by at most half of 10^-d.
    const int decimals = std::clamp(static_cast<int>(std::ceil(-std::log10(pixel))), 0,
                                    fullkml::kMaxCoordinateDecimals);
    fullkml::CoordinateFormat format = sources.document.Options().coordinates;
    if (format.maxDecimals == fullkml::CoordinateFormat::kShortest ||
        format.maxDecimals > decimals) {
        format.maxDecimals = decimals;
    }
    return format;
}

// The shapes in order simplified to tolerance, as many as the budget holds.
bool ThinAt(const TileSources& sources, const std::vector<std::uint32_t>& order, double tolerance,
            const Budget& budget, fullkml::CoordinateFormat format, Thinned& thinned) {
    const std::size_t tileVertices = budget.vertices;
    const std::size_t tileBytes = budget.bytes;
    std::size_t bytes = 0;
    std::size_t refusals = 0;
    std::string raw;
    SpilledShape shape;
    SimplifiedShape simplified;
    for (std::size_t at = 0; at < order.size(); ++at) {
        const std::uint32_t entry = order[at];
        FetchAhead(sources, order, at);
        if (!ReadShape(sources, entry, raw, shape)) {
            return false;
        }
        const CellEdges cell = CellOf(sources.plan, shape);
        SimplifyShape(shape.Arrays(), tolerance, simplified, shape.cutLevel >= 0 ? &cell : nullptr);
        const std::size_t n = static_cast<std::size_t>(simplified.VertexCount());
        const std::size_t size = shape.head.size() + 64 + n * kBytesPerVertex;
        if (thinned.vertices + n > tileVertices || bytes + size > tileBytes) {
            if (++refusals > kRefusalsBeforeFull) {
                break;
            }
            continue;
        }
        thinned.vertices += n;
        bytes += size;
        thinned.pieces += sources.entries[entry].piece ? 1 : 0;
        const std::size_t begin = thinned.text->size();
        AppendPlacemark(shape, simplified.Arrays(), format, *thinned.text);
        thinned.kept.push_back({shape.index, entry, begin, thinned.text->size()});
    }
    return true;
}

}  // namespace

bool AppendThinned(const TileSources& sources, std::size_t index, std::string& out,
                   std::uint64_t& written) {
    const Tile& tile = sources.plan.tiles[index];
    // Half the pixel of the tile's nearest view: the error stays below a pixel at every view
    // the tile shows at.
    double tolerance = sources.plan.CellSize(tile.level) / (2 * sources.limits.lodPixels);
    // The pieces in the order and the part of the cell the data fills tell the tile's budget.
    const ThinnedOrder& thinning = sources.thinning[index];
    std::vector<std::uint32_t> order;
    order.reserve(thinning.positions.size());
    for (const std::uint32_t k : thinning.positions) {
        order.push_back(sources.plan.order[k]);
    }
    const std::size_t pieces = static_cast<std::size_t>(std::count_if(
        order.begin(), order.end(), [&](std::uint32_t e) { return sources.entries[e].piece; }));
    const Budget budget = BudgetOf(sources.limits, thinning.filled, pieces > 0);
    const fullkml::CoordinateFormat format = InnerFormat(sources, tile);
    // Kept by each worker, as the thinning's scratch is: a tile's text would otherwise grow
    // through mapped blocks of 1, 2 and 4 MiB on every tile.
    thread_local std::string text;
    const CReleaseLarge releaseText(text, kKeptTextBytes);
    Thinned thinned;
    for (int coarser = 0;; ++coarser) {
        thinned = Thinned();
        text.clear();
        thinned.text = &text;
        if (!ThinAt(sources, order, tolerance, budget, format, thinned)) {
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
        out.append(text, k.begin, k.end - k.begin);
    }
    written += thinned.vertices;
    return true;
}

}  // namespace regions
