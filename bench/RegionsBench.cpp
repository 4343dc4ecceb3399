// The regionated archive (--regions) against --full to .kmz on the same files in the same run:
// time, peak memory (each conversion in a fresh child), sizes, and the levels, tiles and
// vertices per level of the archive. Files: the polyline files of 4, 20 and 40 million
// vertices, 200,000 jagged lines of 100 vertices, 1,000,000 small polygons, 2,000,000
// clustered points and one polygon of 2,000,000 vertices with a hole (which the archive cuts
// into pieces). Goals: --regions within 2 x the time of --full on the 20-million-vertex files
// (2.5 x on the points) and under 1 GiB of memory, cost about linear; the archive within
// 1.5 x the --full .kmz; every tile within 16 MB, every view within 500,000 vertices and
// 64 MB, and at every view 95 % of the 60-pixel cells that hold source geometry drawn.
// Arguments: the worker counts to run with (default: one per core, then 2); any other
// argument runs only the files whose label holds it ("giant"); an argument ending in .kmz
// plays the views over that archive alone.

#include <shapefil.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/BigShapefile.h"
#include "crs/CrsTransformFactory.h"
#include "engine/Engine.h"
#include "engine/UsableCores.h"
#include "fullkml/FullKmlFormat.h"
#include "fuzz/RegionWalker.h"
#include "kmz/KmzOutput.h"
#include "regions/RegionsConversion.h"

namespace {

namespace fs = std::filesystem;

std::string DataPath(const std::string& name) {
    return (fs::path(bench::DataFolder()) / (name + ".shp")).string();
}

// A small deterministic generator, so that every run measures the same file.
struct Lcg {
    std::uint64_t state = 88172645463325252ull;
    double Next() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(state >> 11) / 9007199254740992.0;
    }
};

template <typename Write>
std::string Generated(const std::string& name, int shapeType, Write write) {
    const std::string shp = DataPath(name);
    if (fs::exists(shp)) {
        return shp;
    }
    const std::string partial = fs::path(shp).replace_extension().string() + "-partial";
    SHPHandle hSHP = SHPCreate(partial.c_str(), shapeType);
    DBFHandle hDBF = DBFCreate(partial.c_str());
    DBFAddField(hDBF, "ID", FTInteger, 10, 0);
    write(hSHP, hDBF);
    SHPClose(hSHP);
    DBFClose(hDBF);
    for (const char* ext : {".shp", ".shx", ".dbf"}) {
        fs::rename(partial + ext, fs::path(shp).replace_extension(ext));
    }
    return shp;
}

// 1,000,000 squares of 5 vertices on a 1000 x 1000 grid over central Korea.
std::string SmallPolygons() {
    return Generated("polygons1m", SHPT_POLYGON, [](SHPHandle hSHP, DBFHandle hDBF) {
        Lcg random;
        for (int r = 0; r < 1000000; ++r) {
            const double x = 126.5 + (r % 1000) * 0.0005 + random.Next() * 0.0001;
            const double y = 37.0 + (r / 1000) * 0.0005 + random.Next() * 0.0001;
            const double s = 0.0002 + random.Next() * 0.0002;
            double xs[] = {x, x, x + s, x + s, x};
            double ys[] = {y, y + s, y + s, y, y};
            SHPObject* obj = SHPCreateSimpleObject(SHPT_POLYGON, 5, xs, ys, nullptr);
            SHPWriteObject(hSHP, -1, obj);
            SHPDestroyObject(obj);
            DBFWriteIntegerAttribute(hDBF, r, 0, r);
        }
    });
}

// 2,000,000 points in 40 clusters of varied spread over Korea.
std::string ClusteredPoints() {
    return Generated("points2m", SHPT_POINT, [](SHPHandle hSHP, DBFHandle hDBF) {
        Lcg random;
        std::vector<std::pair<double, double>> centres;
        for (int c = 0; c < 40; ++c) {
            centres.emplace_back(126.0 + random.Next() * 3, 34.5 + random.Next() * 3.5);
        }
        for (int r = 0; r < 2000000; ++r) {
            const auto [cx, cy] = centres[static_cast<std::size_t>(r % 40)];
            const double spread = 0.002 * (1 + r % 7) * (random.Next() + random.Next());
            double x = cx + spread * (random.Next() - 0.5);
            double y = cy + spread * (random.Next() - 0.5);
            SHPObject* obj = SHPCreateSimpleObject(SHPT_POINT, 1, &x, &y, nullptr);
            SHPWriteObject(hSHP, -1, obj);
            SHPDestroyObject(obj);
            DBFWriteIntegerAttribute(hDBF, r, 0, r);
        }
    });
}

// 200,000 jagged lines of 100 vertices (20 M vertices) over central Korea, at random places:
// unlike the straight lines of the polyline files, they keep most of their vertices when
// simplified, and their digits do not repeat.
std::string JaggedLines() {
    return Generated("jagged20m", SHPT_ARC, [](SHPHandle hSHP, DBFHandle hDBF) {
        Lcg random;
        constexpr int kVertices = 100;
        double xs[kVertices];
        double ys[kVertices];
        for (int r = 0; r < 200000; ++r) {
            const double x = 126.2 + random.Next() * 2.4;
            const double y = 36.6 + random.Next() * 1.0;
            for (int v = 0; v < kVertices; ++v) {
                xs[v] = x + v * 0.0002 + random.Next() * 0.00005;
                ys[v] = y + random.Next() * 0.001;
            }
            SHPObject* obj = SHPCreateSimpleObject(SHPT_ARC, kVertices, xs, ys, nullptr);
            SHPWriteObject(hSHP, -1, obj);
            SHPDestroyObject(obj);
            DBFWriteIntegerAttribute(hDBF, r, 0, r);
        }
    });
}

// One jagged coastline-like ring of 2,000,000 vertices around central Korea, with a hole.
std::string GiantPolygon() {
    return Generated("giant2m", SHPT_POLYGON, [](SHPHandle hSHP, DBFHandle hDBF) {
        Lcg random;
        constexpr int kRing = 2000000;
        constexpr int kHole = 5000;
        std::vector<double> xs;
        std::vector<double> ys;
        for (int v = 0; v < kRing; ++v) {  // clockwise
            const double a = -v * 2 * 3.14159265358979 / kRing;
            // Roughness falling with its frequency, as a coastline's does.
            const double r = 0.8 + 0.15 * std::sin(a * 23) + 0.01 * std::sin(a * 377) +
                             0.001 * std::sin(a * 4001) + 0.0002 * random.Next();
            xs.push_back(127.5 + r * std::cos(a));
            ys.push_back(36.5 + r * std::sin(a));
        }
        xs.push_back(xs.front());
        ys.push_back(ys.front());
        const int holeStart = static_cast<int>(xs.size());
        for (int v = 0; v < kHole; ++v) {
            const double a = v * 2 * 3.14159265358979 / kHole;
            xs.push_back(127.6 + 0.1 * std::cos(a));
            ys.push_back(36.4 + 0.1 * std::sin(a));
        }
        xs.push_back(xs[static_cast<std::size_t>(holeStart)]);
        ys.push_back(ys[static_cast<std::size_t>(holeStart)]);
        int starts[] = {0, holeStart};
        SHPObject* obj =
            SHPCreateObject(SHPT_POLYGON, -1, 2, starts, nullptr, static_cast<int>(xs.size()),
                            xs.data(), ys.data(), nullptr, nullptr);
        SHPWriteObject(hSHP, -1, obj);
        SHPDestroyObject(obj);
        DBFWriteIntegerAttribute(hDBF, 0, 0, 1);
    });
}

fullkml::FullKmlSettings FullSettings() {
    fullkml::FullKmlSettings settings;
    settings.attributes = true;
    settings.nameFromNameField = true;
    return settings;
}

void ConvertFull(const std::string& shp, const std::string& kmz, unsigned workers) {
    crs::CCrsTransformFactory crs(crs::CrsMode::ToWgs84);
    fullkml::CFullKmlFormat format(FullSettings());
    kmz::KmzPlugins kmzPlugins;
    engine::EnginePlugins plugins;
    plugins.format = &format;
    plugins.transform = &crs;
    kmzPlugins.ApplyTo(plugins);
    engine::EngineSettings settings;
    settings.workers = workers;
    if (engine::ConvertWithEngine(shp, kmz, settings, plugins).outcome !=
        report::ConversionOutcome::Completed) {
        throw std::runtime_error("--full did not complete on " + shp);
    }
}

void ConvertRegions(const std::string& shp, const std::string& kmz, unsigned workers) {
    crs::CCrsTransformFactory crs(crs::CrsMode::ToWgs84);
    regions::RegionsSettings settings;
    settings.native = FullSettings();
    settings.transform = &crs;
    settings.workers = workers;
    std::vector<regions::LevelFigures> levels;
    settings.figures = &levels;
    regions::RegionTimings timings;
    settings.timings = &timings;
    if (regions::ConvertToRegions(shp, kmz, settings).outcome !=
        report::ConversionOutcome::Completed) {
        throw std::runtime_error("--regions did not complete on " + shp);
    }
    std::uint64_t tiles = 0;
    std::string perLevel;
    for (const regions::LevelFigures& level : levels) {
        tiles += level.tiles;
        perLevel.append(" ").append(std::to_string(level.vertices));
    }
    std::printf("    levels %zu, tiles %" PRIu64 ", vertices per level:%s\n", levels.size(), tiles,
                perLevel.c_str());
    std::printf("    read %.3f s, index %.3f s, cut %.3f s, plan %.3f s, archive %.3f s\n",
                timings.read, timings.index, timings.cut, timings.plan, timings.archive);
    std::fflush(stdout);
}

// The worst of a set of views: the least coverage, and the most vertices and bytes loaded,
// each with the view it was seen at.
struct Worst {
    double coverage = 2;
    regiontest::View leastCovered;
    std::size_t vertices = 0;
    regiontest::View mostVertices;
    std::size_t bytes = 0;
    regiontest::View mostBytes;
    std::size_t drawnElsewhere = 0;
    std::size_t drawnFar = 0;

    void Add(const regiontest::View& view, const regiontest::ViewLoad& load, double covered) {
        if (covered < coverage) {
            coverage = covered;
            leastCovered = view;
        }
        if (load.loadedVertices > vertices) {
            vertices = load.loadedVertices;
            mostVertices = view;
        }
        if (load.loadedBytes > bytes) {
            bytes = load.loadedBytes;
            mostBytes = view;
        }
    }
};

std::string Where(const regiontest::View& view) {
    char text[128];
    std::snprintf(text, sizeof text, "%.6f, %.6f, %.2f km wide", view.lon, view.lat,
                  regiontest::WidthMetres(view) / 1000);
    return text;
}

// Plays the Region rules over the archive for views 1920 x 1080: from the widest down to one
// 300 m across centred on a 5 x 5 grid over the data, and at random views (centred at a random
// vertex, log-uniform widths from 300 m to the widest, a fixed seed) with the coverage of the
// 60-pixel cells that hold source geometry. Prints the worst of each.
void Simulate(const std::string& kmz) {
    const regiontest::Archive archive = regiontest::ReadArchive(kmz, regiontest::Keep::Points);
    regiontest::Box extent;
    if (!regiontest::RootExtent(archive, extent)) {
        std::printf("    no geometry to view\n");
        return;
    }
    std::size_t largestTile = 0;
    for (const auto& [name, doc] : archive.docs) {
        largestTile = std::max(largestTile, doc.bytes);
    }
    const double cosine = std::cos((extent.north + extent.south) / 2 * 3.14159265358979 / 180);
    const double widest = std::min(1920 / ((extent.east - extent.west) * cosine),
                                   1080 / (extent.north - extent.south));
    const double exact = 1920 / (300 / regions::kMetresPerDegree);
    Worst grid;
    std::size_t views = 0;
    for (double ppd = widest; ppd <= exact * 1.01; ppd *= 1.41) {
        for (int i = 0; i < 25; ++i) {
            regiontest::View view;
            view.lon = extent.west + (extent.east - extent.west) * (0.1 + 0.2 * (i % 5));
            view.lat = extent.south + (extent.north - extent.south) * (0.1 + 0.2 * (i / 5));
            view.pixelsPerDegree = ppd;
            grid.Add(view, regiontest::Play(archive, view), 1);
            ++views;
        }
    }
    constexpr std::size_t kRandomViews = 100;
    Worst random;
    for (const regiontest::View& view : regiontest::RandomViews(archive, kRandomViews, 1)) {
        const regiontest::ViewLoad load = regiontest::Play(archive, view);
        const regiontest::Coverage c = regiontest::CoverageOf(archive, view, load);
        random.Add(view, load, c.Covered());
        random.drawnElsewhere += c.drawnElsewhere;
        random.drawnFar += c.drawnFar;
    }
    const std::size_t vertices = std::max(grid.vertices, random.vertices);
    const std::size_t bytes = std::max(grid.bytes, random.bytes);
    const bool withinBudget =
        vertices <= 500000 && bytes <= (std::size_t{64} << 20) && largestTile <= (16u << 20);
    std::printf(
        "    %zu views on a grid: at most %zu vertices (%s) and %.1f MB of KML loaded (%s); "
        "largest tile %.2f MB; %s; %zu problems\n",
        views, grid.vertices, Where(grid.mostVertices).c_str(),
        static_cast<double>(grid.bytes) / 1e6, Where(grid.mostBytes).c_str(),
        static_cast<double>(largestTile) / 1e6,
        withinBudget ? "within the budget" : "OVER THE BUDGET", archive.problems.size());
    std::printf(
        "    %zu random views: least coverage of 60-pixel cells with source geometry %.1f %% "
        "(%s); at most %zu vertices (%s) and %.1f MB (%s); %zu cells drawn without source "
        "geometry, %zu of them farther than %.1f pixels from it\n",
        kRandomViews, random.coverage * 100, Where(random.leastCovered).c_str(), random.vertices,
        Where(random.mostVertices).c_str(), static_cast<double>(random.bytes) / 1e6,
        Where(random.mostBytes).c_str(), random.drawnElsewhere, random.drawnFar,
        regiontest::kNearPixels);
    std::fflush(stdout);
}

struct Measured {
    double seconds;
    std::int64_t peak;
};

template <typename Work>
Measured InChild(Work work) {
    std::fflush(stdout);
    const auto start = std::chrono::steady_clock::now();
    const std::int64_t peak = bench::PeakBytesInChild(work);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return {took.count(), peak};
}

// simulate: play the Region rules over the archive too (the same for any workers).
void Compare(const std::string& label, const std::string& shp, unsigned workers, bool simulate) {
    const std::string kmz = fs::path(shp).replace_extension(".kmz").string();
    const Measured full = InChild([&] { ConvertFull(shp, kmz, workers); });
    const std::uintmax_t fullSize = fs::file_size(kmz);
    // Each conversion writes a new file: replacing one would charge the second the release of
    // the first's pages.
    fs::remove(kmz);
    std::printf("%s, %u workers\n", label.c_str(), workers);
    const Measured tiles = InChild([&] { ConvertRegions(shp, kmz, workers); });
    std::printf(
        "    --full .kmz %.2f s, %.0f MiB peak, %.1f MB | --regions %.2f s (%.2f x), "
        "%.0f MiB peak, %.1f MB (%.2f x)\n",
        full.seconds, static_cast<double>(full.peak) / 1048576.0,
        static_cast<double>(fullSize) / 1e6, tiles.seconds, tiles.seconds / full.seconds,
        static_cast<double>(tiles.peak) / 1048576.0, static_cast<double>(fs::file_size(kmz)) / 1e6,
        static_cast<double>(fs::file_size(kmz)) / static_cast<double>(fullSize));
    std::fflush(stdout);
    if (simulate) {
        // In a child too, so that no later measurement inherits its memory.
        bench::PeakBytesInChild([&] { Simulate(kmz); });
    }
    fs::remove(kmz);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<unsigned> workerCounts;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (fs::path(argument).extension() == ".kmz") {
            Simulate(argument);  // an archive written before: its views only
            return 0;
        }
        if (argument.find_first_not_of("0123456789") == std::string::npos) {
            workerCounts.push_back(static_cast<unsigned>(std::stoul(argument)));
        } else {
            only = argument;
        }
    }
    if (workerCounts.empty()) {
        workerCounts = {engine::UsableCores(), 2};
    }
    // Written before the first measurement, each in a child, so that no child inherits the
    // memory of writing them.
    const std::vector<std::pair<std::string, std::string (*)()>> all = {
        {"polylines 4 M vertices", [] { return bench::PolylineShapefile(40000); }},
        {"polylines 20 M vertices", [] { return bench::BigPolylineShapefile(); }},
        {"polylines 40 M vertices", [] { return bench::PolylineShapefile(400000); }},
        {"jagged lines 20 M vertices", JaggedLines},
        {"1,000,000 small polygons", SmallPolygons},
        {"2,000,000 clustered points", ClusteredPoints},
        {"one giant polygon of 2 M vertices", GiantPolygon},
    };
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& [label, make] : all) {
        if (only.empty() || label.find(only) != std::string::npos) {
            files.emplace_back(label, make());
        }
    }
    for (const unsigned workers : workerCounts) {
        for (const auto& [label, shp] : files) {
            Compare(label, shp, workers, workers == workerCounts.front());
        }
    }
    return 0;
}
