#include "regions/RegionArchive.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/ByteBuffer.h"
#include "kmz/KmzEncoder.h"
#include "kmz/ZipEntryWriter.h"
#include "pool/OrderedPool.h"

namespace regions {

namespace {

struct DeflatedTile {
    bool ok = false;
    engine::EncodedChunk chunk;  // deflated as every KMZ's chunks are
    // An inner tile's placemarks, a document of their own; none for a leaf.
    bool hasPlacemarks = false;
    engine::EncodedChunk placemarks;
    std::uint64_t vertices = 0;
};

// Whether the tile's placemarks are a document of their own.
bool HasPlacemarksEntry(const Tile& tile) {
    return !tile.leaf && tile.end > tile.begin;
}

// The largest buffer of a written tile kept for the next: a tile holds about 1 MiB of KML.
constexpr std::size_t kSpareBytes = std::size_t{4} << 20;

// What one worker keeps from tile to tile. A tile's buffers are its slot's, kept from the tile
// written before: a fresh one a tile would be mapped, faulted in and unmapped again for every
// tile.
struct TileMaker {
    std::unique_ptr<engine::IChunkEncoder> encoder = kmz::CKmzEncoderFactory().NewEncoder();
    std::string text;
    engine::CByteBuffer formatted;

    template <typename Append>
    bool Encode(Append append, const TileSources& sources, std::size_t index,
                engine::EncodedChunk& chunk, std::uint64_t& vertices) {
        text.clear();
        formatted.Clear();
        const bool ok = append(sources, index, text, vertices);
        formatted.Append(text);
        encoder->Encode(formatted, {}, chunk);
        return ok && chunk.hasCrc32;
    }

    void Make(const TileSources& sources, std::size_t index, DeflatedTile& tile) {
        tile.vertices = 0;
        tile.hasPlacemarks = false;
        tile.ok = Encode(AppendTileDocument, sources, index, tile.chunk, tile.vertices);
        if (tile.ok && HasPlacemarksEntry(sources.plan.tiles[index])) {
            tile.hasPlacemarks = true;
            tile.ok = Encode(AppendTilePlacemarks, sources, index, tile.placemarks, tile.vertices);
        }
        if (text.capacity() > (std::size_t{16} << 20)) {
            std::string().swap(text);
            formatted.Release();
        }
    }
};

// Frees what an extreme tile grew.
void KeepSpare(engine::EncodedChunk& chunk) {
    if (chunk.bytes.Capacity() > kSpareBytes) {
        chunk.bytes.Release();
    }
}

}  // namespace

ArchiveResult WriteTileEntries(const TileSources& sources, kmz::CZipEntryWriter& zip, bool first,
                               unsigned workers, std::time_t modified,
                               const TileProgressFn& progress) {
    const std::vector<Tile>& tiles = sources.plan.tiles;
    workers = std::max(1u, workers);
    // Each worker's maker, made on its first tile.
    std::vector<std::unique_ptr<TileMaker>> makers(workers);
    pool::OrderedSteps<DeflatedTile> steps;
    steps.work = [&](DeflatedTile& tile, std::uint64_t index, unsigned worker) {
        std::unique_ptr<TileMaker>& maker = makers[worker];
        if (!maker) {
            maker = std::make_unique<TileMaker>();
        }
        maker->Make(sources, static_cast<std::size_t>(index), tile);
    };
    pool::COrderedPool<DeflatedTile> queue({2 * std::size_t{workers} + 2, workers, tiles.size()},
                                           std::move(steps));
    ArchiveResult result;
    bool good = true;
    for (std::size_t i = 0; i < tiles.size() && good; ++i) {
        DeflatedTile* made = queue.Next();
        if (made == nullptr || !made->ok) {
            result.readFailed = true;
            good = false;
            break;
        }
        const std::size_t level = static_cast<std::size_t>(tiles[i].level);
        result.levels.resize(std::max(result.levels.size(), level + 1));
        result.levels[level].tiles += 1;
        const DeflatedTile& tile = *made;
        result.levels[level].vertices += tile.vertices;
        result.levels[level].kmlBytes += tile.chunk.rawSize;
        const std::string name = sources.names.Document(tiles[i]);
        good =
            (i == 0 && first ? zip.Begin(name, kmz::kKmzDeflateLevel, modified) : zip.Next(name)) &&
            zip.Append(tile.chunk.bytes.View(), tile.chunk.rawCrc32, tile.chunk.rawSize);
        if (good && tile.hasPlacemarks) {
            const engine::EncodedChunk& placemarks = tile.placemarks;
            result.levels[level].kmlBytes += placemarks.rawSize;
            good = zip.Next(sources.names.Placemarks(tiles[i])) &&
                   zip.Append(placemarks.bytes.View(), placemarks.rawCrc32, placemarks.rawSize);
        }
        KeepSpare(made->chunk);
        KeepSpare(made->placemarks);
        queue.Done();
        if (good && progress) {
            progress(i + 1, tiles.size());
        }
    }
    queue.Stop();
    result.written = good;
    result.error = zip.Error();
    return result;
}

ArchiveResult WriteRegionArchive(const TileSources& sources, std::FILE* file, unsigned workers,
                                 std::time_t modified,
                                 const std::vector<kmz::ZipStoredFile>& stored,
                                 const TileProgressFn& progress) {
    kmz::CZipEntryWriter zip(file);
    ArchiveResult result = WriteTileEntries(sources, zip, true, workers, modified, progress);
    result.written = result.written && zip.Finish(stored);
    result.error = zip.Error();
    return result;
}

}  // namespace regions
