#include "regions/RegionArchive.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "engine/ByteBuffer.h"
#include "kmz/KmzEncoder.h"
#include "kmz/ZipEntryWriter.h"

namespace regions {

namespace {

struct DeflatedTile {
    bool ok = false;
    engine::EncodedChunk chunk;  // deflated as every KMZ's chunks are
    // An inner tile's placemarks, a document of their own; empty for a leaf.
    std::optional<engine::EncodedChunk> placemarks;
    std::uint64_t vertices = 0;
};

// Whether the tile's placemarks are a document of their own.
bool HasPlacemarksEntry(const Tile& tile) {
    return !tile.leaf && tile.end > tile.begin;
}

// The largest buffer of a written tile kept for the next: a tile holds about 1 MiB of KML.
constexpr std::size_t kSpareBytes = std::size_t{4} << 20;

// The tiles handed out to workers and handed back in order to the writer.
class CTileQueue {
public:
    CTileQueue(std::size_t count, std::size_t window) : m_slots(count), m_nWindow(window) {}

    // The next tile to make, or nothing once every tile is taken or the writer stopped.
    std::optional<std::size_t> Take() {
        std::unique_lock lock(m_mutex);
        m_windowMoved.wait(lock, [&] {
            return m_bStopped || m_nNext >= m_slots.size() || m_nNext < m_nWritten + m_nWindow;
        });
        if (m_bStopped || m_nNext >= m_slots.size()) {
            return std::nullopt;
        }
        return m_nNext++;
    }
    // Wakes the writer only for the tile it waits for: waking every thread on every tile
    // costs the writer, the one serial step, more than the tiles it writes.
    void Put(std::size_t index, DeflatedTile tile) {
        std::lock_guard lock(m_mutex);
        m_slots[index] = std::move(tile);
        if (index == m_nWritten) {
            m_tileReady.notify_one();
        }
    }
    DeflatedTile Wait(std::size_t index) {
        std::unique_lock lock(m_mutex);
        m_tileReady.wait(lock, [&] { return m_slots[index].has_value(); });
        DeflatedTile tile = std::move(*m_slots[index]);
        m_slots[index].reset();
        ++m_nWritten;
        // Workers wait only on a full window; they are woken together once half of it is free
        // again, not one by one for every tile written.
        if (m_nWritten + m_nWindow - m_nNext == (m_nWindow + 1) / 2) {
            m_windowMoved.notify_all();
        }
        return tile;
    }
    void Stop() {
        std::lock_guard lock(m_mutex);
        m_bStopped = true;
        m_windowMoved.notify_all();
    }
    // The buffers of written tiles go back to the workers: a fresh one a tile would be mapped,
    // faulted in and unmapped again for every tile, on the writer's thread too. Those of
    // extreme tiles are freed.
    void GiveBack(engine::CByteBuffer buffer) {
        std::lock_guard lock(m_mutex);
        if (m_spare.size() < m_nWindow && buffer.Capacity() <= kSpareBytes) {
            m_spare.push_back(std::move(buffer));
        }
    }
    engine::CByteBuffer TakeSpare() {
        std::lock_guard lock(m_mutex);
        engine::CByteBuffer buffer;
        if (!m_spare.empty()) {
            buffer = std::move(m_spare.back());
            m_spare.pop_back();
        }
        return buffer;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_tileReady;
    std::condition_variable m_windowMoved;
    std::vector<std::optional<DeflatedTile>> m_slots;
    std::vector<engine::CByteBuffer> m_spare;
    std::size_t m_nWindow;
    std::size_t m_nNext = 0;
    std::size_t m_nWritten = 0;
    bool m_bStopped = false;
};

void MakeTiles(const TileSources& sources, CTileQueue& queue) {
    const std::unique_ptr<engine::IChunkEncoder> encoder = CKmzEncoderFactory().NewEncoder();
    std::string text;
    engine::CByteBuffer formatted;
    const auto make = [&](auto append, std::size_t index, engine::EncodedChunk& chunk,
                          std::uint64_t& vertices) {
        chunk.bytes = queue.TakeSpare();
        text.clear();
        formatted.Clear();
        const bool ok = append(sources, index, text, vertices);
        formatted.Append(text);
        encoder->Encode(formatted, {}, chunk);
        return ok && chunk.hasCrc32;
    };
    while (const std::optional<std::size_t> index = queue.Take()) {
        DeflatedTile tile;
        tile.ok = make(AppendTileDocument, *index, tile.chunk, tile.vertices);
        if (tile.ok && HasPlacemarksEntry(sources.plan.tiles[*index])) {
            tile.placemarks.emplace();
            tile.ok = make(AppendTilePlacemarks, *index, *tile.placemarks, tile.vertices);
        }
        queue.Put(*index, std::move(tile));
        if (text.capacity() > (std::size_t{16} << 20)) {
            std::string().swap(text);
            formatted.Release();
        }
    }
}

}  // namespace

ArchiveResult WriteRegionArchive(const TileSources& sources, std::FILE* file, unsigned workers,
                                 std::time_t modified, const std::vector<ZipStoredFile>& stored,
                                 const TileProgressFn& progress) {
    const std::vector<Tile>& tiles = sources.plan.tiles;
    workers = std::max(1u, workers);
    CTileQueue queue(tiles.size(), 2 * std::size_t{workers} + 2);
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < workers; ++i) {
        threads.emplace_back([&] { MakeTiles(sources, queue); });
    }
    ArchiveResult result;
    CZipEntryWriter zip(file);
    bool good = true;
    for (std::size_t i = 0; i < tiles.size() && good; ++i) {
        DeflatedTile tile = queue.Wait(i);
        if (!tile.ok) {
            result.readFailed = true;
            good = false;
            break;
        }
        const std::size_t level = static_cast<std::size_t>(tiles[i].level);
        result.levels.resize(std::max(result.levels.size(), level + 1));
        result.levels[level].tiles += 1;
        result.levels[level].vertices += tile.vertices;
        result.levels[level].kmlBytes += tile.chunk.rawSize;
        const std::string name = tiles[i].EntryName();
        good = (i == 0 ? zip.Begin(name, kKmzDeflateLevel, modified) : zip.Next(name)) &&
               zip.Append(tile.chunk.bytes.View(), tile.chunk.rawCrc32, tile.chunk.rawSize);
        queue.GiveBack(std::move(tile.chunk.bytes));
        if (good && tile.placemarks) {
            const engine::EncodedChunk& placemarks = *tile.placemarks;
            result.levels[level].kmlBytes += placemarks.rawSize;
            good = zip.Next(tiles[i].PlacemarksEntryName()) &&
                   zip.Append(placemarks.bytes.View(), placemarks.rawCrc32, placemarks.rawSize);
            queue.GiveBack(std::move(tile.placemarks->bytes));
        }
        if (good && progress) {
            progress(i + 1, tiles.size());
        }
    }
    queue.Stop();
    for (std::thread& thread : threads) {
        thread.join();
    }
    good = good && zip.Finish(stored);
    result.written = good;
    result.error = zip.Error();
    return result;
}

}  // namespace regions
