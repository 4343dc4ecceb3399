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
    std::uint64_t vertices = 0;
};

// The largest buffer of a written tile kept for the next: a tile holds about 1 MiB of KML.
constexpr std::size_t kSpareBytes = std::size_t{4} << 20;

// What one worker keeps from tile to tile.
struct TileMaker {
    std::unique_ptr<engine::IChunkEncoder> encoder = CKmzEncoderFactory().NewEncoder();
    std::string text;
    engine::CByteBuffer formatted;

    // The tile's buffer is its slot's, kept from the tile written before: a fresh one a tile
    // would be mapped, faulted in and unmapped again for every tile.
    void Make(const TileSources& sources, std::size_t index, DeflatedTile& tile) {
        tile.chunk.bytes.Clear();
        tile.vertices = 0;
        text.clear();
        formatted.Clear();
        tile.ok = AppendTileDocument(sources, index, text, tile.vertices);
        formatted.Append(text);
        encoder->Encode(formatted, {}, tile.chunk);
        tile.ok = tile.ok && tile.chunk.hasCrc32;
        if (text.capacity() > (std::size_t{16} << 20)) {
            std::string().swap(text);
            formatted.Release();
        }
    }
};

}  // namespace

ArchiveResult WriteRegionArchive(const TileSources& sources, std::FILE* file, unsigned workers,
                                 std::time_t modified, const std::vector<ZipStoredFile>& stored,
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
    CZipEntryWriter zip(file);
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
        result.levels[level].vertices += made->vertices;
        result.levels[level].kmlBytes += made->chunk.rawSize;
        const std::string name = tiles[i].EntryName();
        good = (i == 0 ? zip.Begin(name, kKmzDeflateLevel, modified) : zip.Next(name)) &&
               zip.Append(made->chunk.bytes.View(), made->chunk.rawCrc32, made->chunk.rawSize);
        if (made->chunk.bytes.Capacity() > kSpareBytes) {
            made->chunk.bytes.Release();
        }
        queue.Done();
        if (good && progress) {
            progress(i + 1, tiles.size());
        }
    }
    queue.Stop();
    good = good && zip.Finish(stored);
    result.written = good;
    result.error = zip.Error();
    return result;
}

}  // namespace regions
