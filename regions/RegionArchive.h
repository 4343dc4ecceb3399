#pragma once
// Writes the tiles of a plan into one KMZ archive: doc.kml first, then every tile in the
// plan's order (an inner tile's document followed by its placemarks'), then the stored files (the
// icons of a styled map) once for every tile. Tiles are formatted and deflated on all workers and
// written in order, with a bounded number waiting, so the bytes are the same for any number of
// workers.

#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "kmz/ZipEntryWriter.h"
#include "regions/TileDocument.h"

namespace regions {

// What each level of the archive holds.
struct LevelFigures {
    std::uint64_t tiles = 0;
    std::uint64_t vertices = 0;
    std::uint64_t kmlBytes = 0;  // before compression
};

struct ArchiveResult {
    bool written = false;
    int error = 0;            // errno of a failed write, 0 when none tells
    bool readFailed = false;  // the spill could not be read back
    std::vector<LevelFigures> levels;
};

// Called on the writing thread after each tile is written: tiles written and in all.
using TileProgressFn = std::function<void(std::size_t written, std::size_t count)>;

// Writes the tiles of sources into zip after the entries it holds (the first entry of the
// archive with Begin when first), named by sources.names; the archive is not finished.
ArchiveResult WriteTileEntries(const TileSources& sources, kmz::CZipEntryWriter& zip, bool first,
                               unsigned workers, std::time_t modified,
                               const TileProgressFn& progress = {});

ArchiveResult WriteRegionArchive(const TileSources& sources, std::FILE* file, unsigned workers,
                                 std::time_t modified,
                                 const std::vector<kmz::ZipStoredFile>& stored = {},
                                 const TileProgressFn& progress = {});

}  // namespace regions
