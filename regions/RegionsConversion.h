#pragma once
// A shapefile converted into a regionated KMZ archive: the native document's placemarks in a
// quadtree of tiles that a virtual globe loads as the view needs them (Regions, Lod and
// NetworkLinks loaded on region), from the whole extent down to the exact vertices.

#include <memory>
#include <optional>
#include <string>

#include "cartography/Cartography.h"
#include "engine/Engine.h"
#include "filter/RecordFilter.h"
#include "fullkml/FullKmlFormat.h"
#include "regions/RegionArchive.h"
#include "regions/RegionLimits.h"
#include "report/ConversionReport.h"

namespace regions {

// How long each step of one conversion took, in seconds.
struct RegionTimings {
    double read = 0;     // the engine's pass over the input, spilling its shapes
    double index = 0;    // the shapes' bounds and places in the spill
    double cut = 0;      // shapes of more vertices than a tile holds cut into pieces
    double plan = 0;     // the quadtree and its inner tiles' thinning orders
    double archive = 0;  // the tiles made and written
};

struct RegionsSettings {
    fullkml::FullKmlSettings native;  // the content of the placemarks
    // The input's table as the checks before the conversion described it; empty: read it.
    std::optional<dbf::TableDescription> table;
    // The map's styling: shared styles in every tile, the icons stored once in the archive,
    // the legend in doc.kml; null for the native document's one style.
    std::shared_ptr<cartography::CCartography> map;
    // Only the records it keeps are tiled; null for every record.
    const filter::CRecordFilter* filter = nullptr;
    // Transforms the vertices to WGS 84 longitude/latitude and refuses what it cannot.
    engine::IVertexTransformFactory* transform = nullptr;
    unsigned workers = 0;  // 0: one per core this process may run on
    // The bytes in flight that conversions side by side share; null for a budget of its own.
    engine::CByteBudget* budget = nullptr;
    RegionLimits limits;
    // When set, receives what each level of the archive holds.
    std::vector<LevelFigures>* figures = nullptr;
    // When set, receives the time of each step.
    RegionTimings* timings = nullptr;
};

// Reads the input once on the engine (spilling its shapes to an unnamed temporary file),
// plans the tiles and writes the archive at kmzPath through the output file's
// temporary-and-replace rules: a failure leaves no archive and an old one as it was.
report::ConversionReport ConvertToRegions(const std::string& shpPath, const std::string& kmzPath,
                                          const RegionsSettings& settings,
                                          const engine::EngineProgressFn& progress = {});

// The input's own time: the archive's entries carry it, so that the same input gives the same
// bytes on every run.
std::time_t InputTime(const std::string& shpPath);

// One tree of an archive that several inputs share: its tiles go into zip after the entries
// it holds, named by names, and its icons are added to icons for the archive's end.
struct SharedTree {
    kmz::CZipEntryWriter& zip;
    TileNames names;
    std::time_t modified = 0;
    std::vector<kmz::ZipStoredFile>& icons;
};

// As ConvertToRegions, into tree's archive, which is neither opened nor finished here:
// archivePath names it in messages and tells where the spill may lie.
report::ConversionReport ConvertIntoTree(const std::string& shpPath, const std::string& archivePath,
                                         const RegionsSettings& settings, SharedTree& tree,
                                         const engine::EngineProgressFn& progress = {});

}  // namespace regions
