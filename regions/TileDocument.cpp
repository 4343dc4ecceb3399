#include "regions/TileDocument.h"

#include <algorithm>

#include "regions/SpillReads.h"
#include "regions/ThinnedTile.h"
#include "regions/TileKml.h"

namespace regions {

namespace {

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
    for (std::size_t at = 0; at < shapes.size(); ++at) {
        const std::uint32_t entry = shapes[at];
        FetchAhead(sources, shapes, at);
        if (!ReadShape(sources, entry, bytes, shape)) {
            return false;
        }
        AppendPlacemark(shape, shape.Arrays(), sources.document.Options().coordinates, out,
                        &sources);
        vertices += shape.x.size();
    }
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
    if (tile.end > tile.begin && tile.leaf) {
        out.append("<Folder>\r\n");
        AppendRegion(tile, tile.minLodPixels, tile.maxLodPixels, out);
        const auto first = sources.plan.order.begin() + static_cast<std::ptrdiff_t>(tile.begin);
        const auto last = sources.plan.order.begin() + static_cast<std::ptrdiff_t>(tile.end);
        if (!AppendExact(sources, {first, last}, out, vertices)) {
            return false;
        }
        out.append("</Folder>\r\n");
    } else if (tile.end > tile.begin) {
        // Loaded while they show and no longer.
        AppendNetworkLink(sources.names, tile, tile, sources.names.Placemarks(tile),
                          tile.maxLodPixels, out);
    }
    for (const std::size_t child : tile.children) {
        // Loaded from the child's first view on, for every deeper level behind it.
        const Tile& to = sources.plan.tiles[child];
        AppendNetworkLink(sources.names, tile, to, sources.names.Document(to), -1, out);
    }
    out.append(sources.document.Footer());
    return true;
}

bool AppendTilePlacemarks(const TileSources& sources, std::size_t index, std::string& out,
                          std::uint64_t& vertices) {
    const Tile& tile = sources.plan.tiles[index];
    out.append(sources.tileHeader);
    out.append("<Folder>\r\n");
    AppendRegion(tile, tile.minLodPixels, tile.maxLodPixels, out);
    if (!AppendThinned(sources, index, out, vertices)) {
        return false;
    }
    out.append("</Folder>\r\n");
    out.append(sources.document.Footer());
    return true;
}

}  // namespace regions
