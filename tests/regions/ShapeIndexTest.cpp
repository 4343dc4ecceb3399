// The spill's index read through its descriptor and from its mapping, and the plan's order of
// the shapes over the quadtree's cells.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <shapefil.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "regions/ShapeIndex.h"
#include "regions/SpillCodec.h"
#include "regions/TileTree.h"
#include "tests/support/TempDir.h"

namespace {

using regions::ShapeEntry;

// One record of the spill stream: its parts, each a batch of x/y (or x/y/z) vertices.
void PutRecord(std::string& out, std::int32_t index, std::int32_t shapeType,
               const std::string& head, const std::vector<std::vector<double>>& parts, bool z,
               bool extruded = false) {
    // The writer appends to out, so calls in a row build one stream, and out.size() taken before a
    // call is the offset at which that record starts.
    regions::CSpillWriter<std::string> writer(out);
    writer.Record(index, shapeType, {head, 0});
    if (extruded) {
        writer.Height(12.5);
    }
    for (const std::vector<double>& part : parts) {
        const std::size_t stride = z ? 3 : 2;
        const std::size_t count = part.size() / stride;
        // The parts come interleaved and the writer wants one run per axis. {1, 5, 2, 6} with
        // stride 2 has count 2 and becomes {1, 2, 5, 6}: x from 0, y from count, and with
        // altitudes z from 2 * count.
        std::vector<double> axes(part.size());
        for (std::size_t axis = 0; axis < stride; ++axis) {
            for (std::size_t i = 0; i < count; ++i) {
                axes[axis * count + i] = part[i * stride + axis];
            }
        }
        writer.Part();
        writer.Vertices(axes.data(), axes.data() + count, z ? axes.data() + 2 * count : nullptr,
                        static_cast<std::int32_t>(count));
    }
    writer.End();
}

// What one indexing run gave, so that both ways of reading can be compared. The reason stays empty
// on success, since Error() is asked only after a failure.
struct Indexed {
    bool ok = false;
    std::vector<ShapeEntry> entries;
    std::string reason;
};

Indexed FromDescriptor(const std::string& path) {
    Indexed result;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const outcome::Status indexed = regions::IndexSpill(fd, result.entries);
    result.ok = indexed.Ok();
    result.reason = indexed ? std::string() : indexed.Error().reason;
    close(fd);
    return result;
}

// Without starts and with one worker this is the plain single pass, which the ranged runs are
// measured against.
Indexed FromBytes(const std::string& bytes, const std::vector<std::uint64_t>& starts = {},
                  unsigned workers = 1) {
    Indexed result;
    const outcome::Status indexed = regions::IndexSpill(bytes, result.entries, starts, workers);
    result.ok = indexed.Ok();
    result.reason = indexed ? std::string() : indexed.Error().reason;
    return result;
}

// Entries are compared byte by byte, which is stricter than field by field: 0.0 and -0.0 would
// differ, and so would any padding. The size check leaves this helper early, so that b[i] is never
// read past its end.
void ExpectSameEntries(const std::vector<ShapeEntry>& a, const std::vector<ShapeEntry>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(std::memcmp(&a[i], &b[i], sizeof a[i]), 0) << i;
    }
}

// The same bytes go through a file descriptor and through memory and must give identical entries;
// the exact values are then checked on one of the two results only.
TEST(ShapeIndex, DescriptorAndMappingIndexTheSameRecords) {
    std::string spill;
    // Two parts of two vertices each, x being 1, 2, -3, 9 and y 5, 6, 0.5, 7. The smallest x and
    // the largest x both lie in the second part, so bounds taken from the first part alone would
    // fail.
    PutRecord(spill, 0, SHPT_ARC, "<Placemark>a", {{1, 5, 2, 6}, {-3, 0.5, 9, 7}}, false);
    const std::size_t second = spill.size();
    // The record number skips 1, which tells the stored index apart from the position in the
    // entries. The altitudes run from 1 to 3, below every x and y, so one mistaken for a
    // coordinate would pull a minimum under 4.
    PutRecord(spill, 2, SHPT_POLYGONZ, "<Placemark>bb", {{4, 4, 1, 8, 8, 2, 4, 8, 3, 4, 4, 1}},
              true, true);
    PutRecord(spill, 3, SHPT_NULL, "<Placemark>no geometry", {}, false);
    testsupport::TempDir dir;
    const std::string path = dir.File("spill");
    testsupport::WriteFileBytes(path, spill);

    const Indexed read = FromDescriptor(path);
    const Indexed mapped = FromBytes(spill);
    ASSERT_TRUE(read.ok) << read.reason;
    ASSERT_TRUE(mapped.ok) << mapped.reason;
    ExpectSameEntries(read.entries, mapped.entries);
    ASSERT_EQ(mapped.entries.size(), 3u);
    const ShapeEntry& line = mapped.entries[0];
    EXPECT_EQ(line.offset, 0u);
    EXPECT_EQ(line.length, second);
    EXPECT_EQ(line.vertices, 4);
    // "<Placemark>" is 11 bytes and the letter after it makes 12.
    EXPECT_EQ(line.headBytes, 12u);
    EXPECT_EQ(line.minX, -3);
    EXPECT_EQ(line.maxX, 9);
    EXPECT_EQ(line.minY, 0.5);
    EXPECT_EQ(line.maxY, 7);
    const ShapeEntry& polygon = mapped.entries[1];
    EXPECT_EQ(polygon.offset, second);
    EXPECT_EQ(polygon.index, 2);
    // The altitudes are not bounds.
    EXPECT_EQ(polygon.minX, 4);
    EXPECT_EQ(polygon.maxY, 8);
    EXPECT_FALSE(mapped.entries[2].HasGeometry());
    // The last entry ends exactly where the stream does, and a record without geometry still gets
    // its entry.
    EXPECT_EQ(mapped.entries[2].offset + mapped.entries[2].length, spill.size());
    // An empty stream is a valid index of no records, not damage.
    EXPECT_TRUE(FromBytes({}).ok);
}

TEST(ShapeIndex, DamagedSpillIsRefusedEitherWay) {
    std::string whole;
    PutRecord(whole, 0, SHPT_POINT, "<Placemark>", {{1, 2}}, false);
    PutRecord(whole, 1, SHPT_POINT, "<Placemark>", {{3, 4}}, false);
    std::string badTag = whole;
    badTag[badTag.size() - 1] = 'X';
    testsupport::TempDir dir;
    // In turn: one byte short, nine bytes short, the last byte replaced, and one stray byte after
    // the last record. The first record is whole in all four, so a good beginning must not be
    // enough for the index to succeed.
    for (const std::string& damaged : {whole.substr(0, whole.size() - 1),
                                       whole.substr(0, whole.size() - 9), badTag, whole + "R"}) {
        const std::string path = dir.File("spill");
        testsupport::WriteFileBytes(path, damaged);
        const Indexed read = FromDescriptor(path);
        const Indexed mapped = FromBytes(damaged);
        EXPECT_FALSE(read.ok);
        EXPECT_FALSE(mapped.ok);
        EXPECT_FALSE(mapped.reason.empty());
        // Both readers must also word the failure alike, so a caller sees the same reason
        // whichever one ran.
        EXPECT_EQ(read.reason, mapped.reason);
    }
}

// The spill read from record starts side by side gives the entries of one pass, whichever
// starts are known; damage in a later range still refuses the whole.
TEST(ShapeIndex, RangesFromRecordStartsIndexAsOnePass) {
    std::string spill;
    std::vector<std::uint64_t> starts;
    for (std::int32_t i = 0; i < 40; ++i) {
        // Taken before the record is appended, so starts[i] is the offset of the first byte of
        // record i.
        starts.push_back(spill.size());
        // Heads of 0 to 6 bytes give the records different lengths, so a start cannot be had by
        // multiplying a fixed size.
        PutRecord(spill, i, SHPT_ARC, std::string(static_cast<std::size_t>(i % 7), 'h'),
                  {{1.0 * i, 2, 3, 4.0 + i}}, false);
    }
    const Indexed whole = FromBytes(spill);
    ASSERT_TRUE(whole.ok);
    const std::vector<std::uint64_t> some{starts[0], starts[3], starts[17], starts[39]};
    // All the starts, a few unevenly spaced ones, and a single one in the middle. The last list
    // lacks offset 0, so the records before starts[25] must be indexed although no start names
    // them.
    for (const std::vector<std::uint64_t>& known : {starts, some, {starts[25]}}) {
        for (const unsigned workers : {1u, 3u, 4u, 8u}) {
            const Indexed ranged = FromBytes(spill, known, workers);
            ASSERT_TRUE(ranged.ok) << ranged.reason;
            ExpectSameEntries(whole.entries, ranged.entries);
        }
    }
    std::string damaged = spill;
    // The first byte of record 30 is overwritten, well past the ranges at the front. The reason
    // must still be the one that a single pass over the same bytes gives.
    damaged[static_cast<std::size_t>(starts[30])] = 'X';
    const Indexed ranged = FromBytes(damaged, starts, 4);
    EXPECT_FALSE(ranged.ok);
    EXPECT_EQ(ranged.reason, FromBytes(damaged).reason);
}

// Shapes deep enough for keys of several sorting passes, many sharing a cell: every tile's
// shapes lie in its cell, and those of one cell keep their record order.
TEST(TilePlan, ShapesLieInTheirTilesCellsInRecordOrder) {
    std::vector<ShapeEntry> entries;
    unsigned long long state = 7;
    for (std::int32_t i = 0; i < 6000; ++i) {
        // A fixed seed and unsigned arithmetic, which wraps modulo 2^64, give the same shapes on
        // every run. Shifting by 11 leaves 53 bits, and dividing by 2^53 puts r in [0, 1) without
        // rounding.
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        const double r = static_cast<double>(state >> 11) / 9007199254740992.0;
        ShapeEntry e;
        // A third on one point, the rest spread over a few degrees.
        const double x = i % 3 == 0 ? 127.25 : 126 + 3 * r;
        const double y = i % 3 == 0 ? 37.5 : 35 + 3 * std::fmod(r * 977, 1.0);
        e.minX = e.maxX = x;
        e.minY = e.maxY = y;
        e.index = i;
        // With one vertex each, tileVertices counts shapes. The 2000 shapes on one point exceed
        // the 50 and no split can part them, which drives the tree deep.
        e.vertices = 1;
        entries.push_back(e);
    }
    regions::RegionLimits limits;
    limits.tileVertices = 50;
    const regions::TilePlan plan = regions::PlanTiles(entries, limits);
    // Naming a quadtree cell takes two bits a level, one for the column and one for the row. Level
    // 7 therefore needs 14 bits, more than a single pass of 11 sorts.
    int deepest = 0;
    for (const regions::Tile& tile : plan.tiles) {
        deepest = std::max(deepest, tile.level);
        const double cell = plan.CellSize(tile.level);
        const double west = plan.originX + cell * tile.column;
        const double south = plan.originY + cell * tile.row;
        // A tile owns the positions [begin, end) of plan.order, whose values are indices into
        // entries. Inner tiles are checked as well as leaves, and the slack of 1e-9 allows for
        // rounding in the cell's corners.
        for (std::size_t k = tile.begin; k < tile.end; ++k) {
            const ShapeEntry& e = entries[plan.order[k]];
            EXPECT_GE(e.CentreX(), west - 1e-9);
            EXPECT_LE(e.CentreX(), west + cell + 1e-9);
            EXPECT_GE(e.CentreY(), south - 1e-9);
            EXPECT_LE(e.CentreY(), south + cell + 1e-9);
        }
        if (tile.leaf) {
            // Starting at begin + 1 keeps k - 1 inside the tile and skips empty or single ranges.
            // Neighbours with equal centres have equal keys, so only a stable sort leaves their
            // indices rising.
            for (std::size_t k = tile.begin + 1; k < tile.end; ++k) {
                const ShapeEntry& a = entries[plan.order[k - 1]];
                const ShapeEntry& b = entries[plan.order[k]];
                if (a.CentreX() == b.CentreX() && a.CentreY() == b.CentreY()) {
                    EXPECT_LT(a.index, b.index);
                }
            }
        }
    }
    // Keys of more than one pass of 11 bits.
    EXPECT_GT(deepest, 6);
}

// Enough shapes for the plan's passes to run in ranges side by side, a third of them on one
// point (equal keys, whose record order the merges must keep): the plan is the same for any
// number of workers.
TEST(TilePlan, IsTheSameForAnyWorkers) {
    std::vector<ShapeEntry> entries;
    unsigned long long state = 5;
    for (std::int32_t i = 0; i < 140000; ++i) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        const double r = static_cast<double>(state >> 11) / 9007199254740992.0;
        ShapeEntry e;
        e.minX = i % 3 == 0 ? 127.25 : 126 + 3 * r;
        e.minY = i % 3 == 0 ? 37.5 : 35 + 3 * std::fmod(r * 977, 1.0);
        // Every fifth box is 0.01 wide, which moves its centre by 0.005. The shapes at 127.25 thus
        // fall on two centres, 127.25 and 127.255, each still shared by thousands.
        e.maxX = e.minX + (i % 5 == 0 ? 0.01 : 0);
        e.maxY = e.minY;
        e.index = i;
        e.vertices = 1 + i % 4;
        entries.push_back(e);
    }
    regions::RegionLimits limits;
    limits.tileVertices = 400;
    // The plan of one worker is the reference; the others must match it exactly, doubles included,
    // with no tolerance.
    const regions::TilePlan one = regions::PlanTiles(entries, limits, 1);
    for (const unsigned workers : {2u, 7u, 16u}) {
        const regions::TilePlan plan = regions::PlanTiles(entries, limits, workers);
        EXPECT_EQ(plan.order, one.order) << workers;
        // Stops the test on a differing count, as the loop below reads both lists at the same
        // index.
        ASSERT_EQ(plan.tiles.size(), one.tiles.size()) << workers;
        for (std::size_t t = 0; t < plan.tiles.size(); ++t) {
            const regions::Tile& a = plan.tiles[t];
            const regions::Tile& b = one.tiles[t];
            EXPECT_TRUE(a.level == b.level && a.column == b.column && a.row == b.row &&
                        a.begin == b.begin && a.end == b.end && a.children == b.children &&
                        a.leaf == b.leaf && a.box.west == b.box.west &&
                        a.box.north == b.box.north && a.minLodPixels == b.minLodPixels &&
                        a.vertices == b.vertices)
                << workers << " tile " << t;
        }
    }
    // The grid is also checked by itself, since the origin, side and depth must not depend on how
    // the entries were shared out among workers.
    const regions::PlanGrid grid = regions::GridOf(entries, limits, 1);
    const regions::PlanGrid parallel = regions::GridOf(entries, limits, 7);
    EXPECT_EQ(grid.originX, parallel.originX);
    EXPECT_EQ(grid.side, parallel.side);
    EXPECT_EQ(grid.deepest, parallel.deepest);
}

}  // namespace
