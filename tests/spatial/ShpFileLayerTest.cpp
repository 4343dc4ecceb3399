#include "spatial/ShpFileLayer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "spatial/ShpGeometry.h"
#include "tests/support/ShapeFixtures.h"
#include "tests/support/TempDir.h"

namespace {

using testsupport::MakeLineShapes;
using testsupport::Part;
using testsupport::ReadFileBytes;
using testsupport::Shape;
using testsupport::TempDir;
using testsupport::WriteFileBytes;
using testsupport::WriteShapefile;

// Records every progress message; optionally raises a cancel flag at the n-th one.
class ProgressRecorder : public IMessageTarget {
public:
    bool Post(UINT message, WPARAM wParam, LPARAM lParam) noexcept override {
        messages.push_back(MSG{this, message, wParam, lParam});
        if (cancel != nullptr && messages.size() == cancelAt) {
            *cancel = true;
        }
        return true;
    }
    std::vector<WPARAM> Percentages() const {
        std::vector<WPARAM> out;
        for (const MSG& msg : messages) {
            out.push_back(msg.wParam);
        }
        return out;
    }

    std::vector<MSG> messages;
    bool* cancel = nullptr;
    std::size_t cancelAt = 0;
};

void DrainThreadQueue() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
}

std::vector<MSG> TakeThreadQueue() {
    std::vector<MSG> out;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        out.push_back(msg);
    }
    return out;
}

Point FirstPoint(const CFeature* feature) {
    Point p{};
    static_cast<const CShpGeometry*>(feature)->GetPartPoint(0, 0, p);
    return p;
}

// Big-endian 32-bit words, as the .shx index stores offsets and lengths.
std::int32_t ReadBigEndian(const std::string& bytes, std::size_t at) {
    const auto b = [&](std::size_t k) { return static_cast<std::uint8_t>(bytes[at + k]); };
    return static_cast<std::int32_t>(std::uint32_t{b(0)} << 24 | std::uint32_t{b(1)} << 16 |
                                     std::uint32_t{b(2)} << 8 | std::uint32_t{b(3)});
}

void WriteBigEndian(std::string& bytes, std::size_t at, std::int32_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    for (int k = 0; k < 4; ++k) {
        bytes[at + k] = static_cast<char>(v >> (24 - 8 * k) & 0xFF);
    }
}

constexpr std::size_t kHeaderBytes = 100;
constexpr std::size_t kIndexEntryBytes = 8;

struct IndexEntry {
    std::int32_t offsetWords;
    std::int32_t lengthWords;
};

std::vector<IndexEntry> ReadIndex(const std::string& shx) {
    std::vector<IndexEntry> entries;
    for (std::size_t at = kHeaderBytes; at + kIndexEntryBytes <= shx.size();
         at += kIndexEntryBytes) {
        entries.push_back(IndexEntry{ReadBigEndian(shx, at), ReadBigEndian(shx, at + 4)});
    }
    return entries;
}

void RewriteIndex(const std::string& shxPath, const std::vector<IndexEntry>& entries) {
    std::string shx = ReadFileBytes(shxPath);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::size_t at = kHeaderBytes + i * kIndexEntryBytes;
        WriteBigEndian(shx, at, entries[i].offsetWords);
        WriteBigEndian(shx, at + 4, entries[i].lengthWords);
    }
    WriteFileBytes(shxPath, shx);
}

class ShpFileLayerTest : public ::testing::Test {
protected:
    // A line file of count one-part records; record i starts at (i, -i).
    std::string LineFile(int count, const std::string& name = "lines.shp") {
        const std::string path = dir.File(name);
        WriteShapefile(path, SHPT_ARC, MakeLineShapes(count));
        return path;
    }

    TempDir dir;
};

TEST_F(ShpFileLayerTest, OpenRefusesWhatItCannotRead) {
    const std::string good = LineFile(3, "good.shp");
    const std::string base = dir.File("good");
    std::filesystem::copy_file(good, dir.File("mixed.Shp"));
    std::filesystem::copy_file(base + ".shx", dir.File("mixed.shx"));
    WriteFileBytes(dir.File("noext"), "");
    std::filesystem::copy_file(good, dir.File("lonely.shp"));
    WriteShapefile(dir.File("multi.shp"), SHPT_MULTIPOINT, {Shape{Part{{1, 2}, {3, 4}}}});
    WriteShapefile(dir.File("arcz.shp"), SHPT_ARCZ, MakeLineShapes(2));
    WriteFileBytes(dir.File("garbage.shp"), std::string(300, 'x'));
    WriteFileBytes(dir.File("garbage.shx"), std::string(300, 'x'));

    for (const char* name : {"missing.shp", "mixed.Shp", "noext", "lonely.shp", "multi.shp",
                             "arcz.shp", "garbage.shp"}) {
        SCOPED_TRACE(name);
        CShpFileLayer layer("shp", dir.File(name));
        EXPECT_FALSE(layer.Open(nullptr, nullptr, 0));
        EXPECT_EQ(layer.GetStore(), nullptr);
        // With no store, Load and GetFeature touch nothing.
        EXPECT_EQ(layer.Load(nullptr, nullptr, nullptr, 0), 0);
        EXPECT_FALSE(layer.IsLoaded());
        EXPECT_EQ(layer.GetFeature(0), nullptr);
    }
}

TEST_F(ShpFileLayerTest, OpenGivesTheKindOfTheFileAndTheHeaderExtent) {
    WriteShapefile(dir.File("points.shp"), SHPT_POINT, {Shape{Part{{1, 2}}}, Shape{Part{{5, 7}}}});
    const Part ring{{0, 0}, {0, 4}, {3, 4}, {0, 0}};
    WriteShapefile(dir.File("rings.shp"), SHPT_POLYGON, {Shape{ring}});
    LineFile(4);
    // shapelib finds an upper-case .SHP with its .SHX.
    WriteShapefile(dir.File("upper.shp"), SHPT_ARC, MakeLineShapes(2));
    std::filesystem::rename(dir.File("upper.shp"), dir.File("UPPER.SHP"));
    std::filesystem::rename(dir.File("upper.shx"), dir.File("UPPER.SHX"));

    struct Case {
        const char* name;
        GeometryKind kind;
        Extent extent;
    };
    const Case cases[] = {
        {"points.shp", kGeometryPoint, {1, 2, 5, 7}},
        {"lines.shp", kGeometryLine, {0, -3.25, 3.5, 0}},
        {"rings.shp", kGeometryPolygon, {0, 0, 3, 4}},
        {"UPPER.SHP", kGeometryLine, {0, -1.25, 1.5, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CShpFileLayer layer("shp", dir.File(c.name));
        ASSERT_TRUE(layer.Open(nullptr, nullptr, 0));
        ASSERT_NE(layer.GetStore(), nullptr);
        EXPECT_EQ(layer.GetStore()->GetGeometryKind(), c.kind);
        EXPECT_EQ(layer.GetStore()->GetCount(), 0);
        EXPECT_FALSE(layer.IsLoaded());
        Extent extent{};
        layer.GetExtent(&extent);
        EXPECT_EQ(extent.xmin, c.extent.xmin);
        EXPECT_EQ(extent.ymin, c.extent.ymin);
        EXPECT_EQ(extent.xmax, c.extent.xmax);
        EXPECT_EQ(extent.ymax, c.extent.ymax);
    }
}

TEST_F(ShpFileLayerTest, LoadKeepsOneGeometryPerRecordInOrder) {
    CShpFileLayer layer("shp", LineFile(30));
    ASSERT_TRUE(layer.Open(nullptr, nullptr, 0));
    EXPECT_EQ(layer.Load(nullptr, nullptr, nullptr, 0), 30);
    EXPECT_TRUE(layer.IsLoaded());
    EXPECT_EQ(layer.GetSkippedRecordCount(), 0);
    DrainThreadQueue();

    FeaturePosition position;
    layer.GetStore()->Begin(position);
    for (int i = 0; i < 30; ++i) {
        CFeature* feature = layer.GetStore()->Next(position);
        ASSERT_NE(feature, nullptr);
        EXPECT_EQ(feature->GetId(), i);
        EXPECT_EQ(feature, layer.GetFeature(i));
        const auto* geometry = static_cast<const CShpGeometry*>(feature);
        EXPECT_EQ(geometry->GetKind(), kGeometryLine);
        EXPECT_EQ(FirstPoint(feature).x, i);
        EXPECT_EQ(FirstPoint(feature).y, -i);
    }
    EXPECT_EQ(layer.GetStore()->Next(position), nullptr);
    EXPECT_EQ(layer.GetFeature(30), nullptr);
    EXPECT_EQ(layer.GetFeature(-1), nullptr);
}

TEST_F(ShpFileLayerTest, EmptyFileLoadsNothingAndPostsNothing) {
    CShpFileLayer layer("shp", LineFile(0));
    ASSERT_TRUE(layer.Open(nullptr, nullptr, 0));
    ProgressRecorder recorder;
    EXPECT_EQ(layer.Load(nullptr, nullptr, &recorder, 0), 0);
    EXPECT_TRUE(layer.IsLoaded());
    EXPECT_TRUE(recorder.messages.empty());
}

std::vector<WPARAM> Steps(std::initializer_list<int> ranges) {
    // Pairs of (from, count): count messages starting at from percent, 5 apart, capped at 100.
    std::vector<WPARAM> out;
    for (auto it = ranges.begin(); it != ranges.end(); it += 2) {
        for (int k = 0; k < *(it + 1); ++k) {
            out.push_back(static_cast<WPARAM>(std::min(*it + 5 * k, 100)));
        }
    }
    return out;
}

TEST_F(ShpFileLayerTest, ProgressIsPostedEveryTwentiethOfTheRecords) {
    struct Case {
        int records;
        std::vector<WPARAM> percentages;
    };
    const Case cases[] = {
        {10, Steps({5, 10})},          // 5, 10, ..., 50
        {45, Steps({5, 20, 100, 3})},  // 23 messages, 100 from the 20th on
        {100, Steps({5, 20})},         // 5, 10, ..., 100
        {1, Steps({5, 1})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.records);
        const std::string name = std::to_string(c.records) + "-records.shp";
        CShpFileLayer layer("shp", LineFile(c.records, name));
        ASSERT_TRUE(layer.Open(nullptr, nullptr, 0));
        ProgressRecorder recorder;
        ASSERT_EQ(layer.Load(nullptr, nullptr, &recorder, 0), c.records);
        EXPECT_EQ(recorder.Percentages(), c.percentages);
        for (const MSG& msg : recorder.messages) {
            EXPECT_EQ(msg.message, 2025u);
            // NOLINTNEXTLINE(performance-no-int-to-ptr): the message carries the name's address.
            const auto* layerName = reinterpret_cast<const std::string*>(msg.lParam);
            EXPECT_EQ(*layerName, "shp");
        }
    }
}

TEST_F(ShpFileLayerTest, ProgressWithoutAWindowGoesToTheCallingThreadsQueue) {
    CShpFileLayer layer("shp", LineFile(45));
    ASSERT_TRUE(layer.Open(nullptr, nullptr, 0));
    DrainThreadQueue();
    ASSERT_EQ(layer.Load(nullptr, nullptr, nullptr, 0), 45);
    const std::vector<MSG> queued = TakeThreadQueue();
    std::vector<WPARAM> percentages;
    for (const MSG& msg : queued) {
        EXPECT_EQ(msg.message, WM_LOAD_PROGRESS);
        EXPECT_EQ(msg.hwnd, nullptr);
        percentages.push_back(msg.wParam);
    }
    EXPECT_EQ(percentages, Steps({5, 20, 100, 3}));
}

TEST_F(ShpFileLayerTest, CancelBeforeTheLoadReadsNothingAndStillMarksItLoaded) {
    CShpFileLayer layer("shp", LineFile(10));
    ASSERT_TRUE(layer.Open(nullptr, nullptr, 0));
    bool cancel = true;
    ProgressRecorder recorder;
    EXPECT_EQ(layer.Load(nullptr, &cancel, &recorder, 0), 0);
    EXPECT_TRUE(layer.IsLoaded());
    EXPECT_TRUE(recorder.messages.empty());
    cancel = false;
    EXPECT_EQ(layer.Load(nullptr, &cancel, &recorder, 0), 0);
    EXPECT_TRUE(recorder.messages.empty());
}

TEST_F(ShpFileLayerTest, CancelRaisedDuringTheLoadStopsBeforeTheNextRecord) {
    CShpFileLayer layer("shp", LineFile(100));
    ASSERT_TRUE(layer.Open(nullptr, nullptr, 0));
    bool cancel = false;
    ProgressRecorder recorder;
    recorder.cancel = &cancel;
    recorder.cancelAt = 3;  // posted after record 10
    EXPECT_EQ(layer.Load(nullptr, &cancel, &recorder, 0), 11);
    EXPECT_TRUE(layer.IsLoaded());
    EXPECT_EQ(recorder.messages.size(), 3u);
    EXPECT_NE(layer.GetFeature(10), nullptr);
    EXPECT_EQ(layer.GetFeature(11), nullptr);

    // A second load keeps the partial result: nothing read, nothing posted.
    cancel = false;
    EXPECT_EQ(layer.Load(nullptr, &cancel, &recorder, 0), 11);
    EXPECT_EQ(recorder.messages.size(), 3u);
}

TEST_F(ShpFileLayerTest, ExtentIsSharedWithTheStore) {
    CShpFileLayer layer("shp", LineFile(2));
    ASSERT_TRUE(layer.Open(nullptr, nullptr, 0));
    const Extent set{-10, -20, 30, 40};
    layer.SetExtent(&set);
    Extent got{};
    layer.GetExtent(&got);
    EXPECT_EQ(got.xmin, -10);
    EXPECT_EQ(got.ymax, 40);

    // The store writes through to the layer's own extent.
    layer.GetStore()->AddAndGrowExtent(new CShpGeometry(
        0, kGeometryLine, testsupport::MakeShape(SHPT_ARC, {Part{{0, 0}, {2, 3}}})));
    layer.GetExtent(&got);
    EXPECT_EQ(got.xmin, -1);
    EXPECT_EQ(got.ymin, -1);
    EXPECT_EQ(got.xmax, 3);
    EXPECT_EQ(got.ymax, 4);
    // Load empties the store and adds without touching the extent.
    EXPECT_EQ(layer.Load(nullptr, nullptr, nullptr, 0), 2);
    layer.GetExtent(&got);
    EXPECT_EQ(got.xmax, 3);
    DrainThreadQueue();
}

TEST_F(ShpFileLayerTest, SecondOpenStartsAgainFromTheFile) {
    const std::string path = LineFile(5);
    CShpFileLayer layer("shp", path);
    ASSERT_TRUE(layer.Open(nullptr, nullptr, 0));
    ASSERT_EQ(layer.Load(nullptr, nullptr, nullptr, 0), 5);
    ASSERT_TRUE(layer.Open(nullptr, nullptr, 0));
    EXPECT_FALSE(layer.IsLoaded());
    EXPECT_EQ(layer.GetStore()->GetCount(), 0);
    EXPECT_EQ(layer.Load(nullptr, nullptr, nullptr, 0), 5);

    // A failed second Open leaves no store behind.
    std::filesystem::remove(path);
    EXPECT_FALSE(layer.Open(nullptr, nullptr, 0));
    EXPECT_EQ(layer.GetStore(), nullptr);
    EXPECT_EQ(layer.Load(nullptr, nullptr, nullptr, 0), 0);
    DrainThreadQueue();
}

TEST_F(ShpFileLayerTest, AttributeTableIsLinkedNotOwned) {
    CShpFileLayer layer("shp", LineFile(1));
    EXPECT_EQ(layer.GetAttributeTable(), nullptr);
    // Any address will do: the layer never touches the table.
    auto* table = reinterpret_cast<CAttributeTable*>(&layer);
    layer.SetAttributeTable(table);
    EXPECT_EQ(layer.GetAttributeTable(), table);
}

TEST_F(ShpFileLayerTest, DeletingThroughTheRootFreesFileStoreAndGeometries) {
    // The sanitizer build reports a leak or a double free.
    CDataSource* source = new CShpFileLayer("shp", LineFile(25));
    auto* layer = static_cast<CShpFileLayer*>(source);
    ASSERT_TRUE(layer->Open(nullptr, nullptr, 0));
    ASSERT_EQ(layer->Load(nullptr, nullptr, nullptr, 0), 25);
    layer->GetStore()->DeleteAt(3);
    delete source;
    DrainThreadQueue();
}

TEST_F(ShpFileLayerTest, RecordsOfAnotherTypeAreKeptWithoutParts) {
    const std::string path = dir.File("mixed.shp");
    SHPHandle handle = SHPCreate(path.c_str(), SHPT_ARC);
    testsupport::ShapePtr line(testsupport::MakeShape(SHPT_ARC, {Part{{0, 0}, {1, 1}}}));
    testsupport::ShapePtr none(SHPCreateSimpleObject(SHPT_NULL, 0, nullptr, nullptr, nullptr));
    SHPWriteObject(handle, -1, line.get());
    SHPWriteObject(handle, -1, none.get());
    SHPWriteObject(handle, -1, line.get());
    SHPClose(handle);

    CShpFileLayer layer("shp", path);
    ASSERT_TRUE(layer.Open(nullptr, nullptr, 0));
    EXPECT_EQ(layer.Load(nullptr, nullptr, nullptr, 0), 3);
    EXPECT_EQ(layer.GetSkippedRecordCount(), 0);
    const auto* empty = static_cast<const CShpGeometry*>(layer.GetFeature(1));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->GetPartCount(), 0);
    EXPECT_EQ(empty->GetShape()->nSHPType, SHPT_NULL);
    DrainThreadQueue();
}

// Offsets in the .shp of a record's vertex count, after the record header, shape type,
// bounds and part count.
constexpr std::size_t kPointCountOffset = 8 + 4 + 32 + 4;

TEST_F(ShpFileLayerTest, DamagedRecordsAreSkippedAndCounted) {
    const std::string path = LineFile(6);
    const std::vector<IndexEntry> index = ReadIndex(ReadFileBytes(dir.File("lines.shx")));
    std::string shp = ReadFileBytes(path);
    // Record 2 claims far more vertices than its bytes hold; record 5 is cut short.
    const std::size_t record2 = static_cast<std::size_t>(index[2].offsetWords) * 2;
    shp[record2 + kPointCountOffset] = '\x40';
    shp[record2 + kPointCountOffset + 1] = '\x42';
    shp[record2 + kPointCountOffset + 2] = '\x0F';
    shp.resize(static_cast<std::size_t>(index[5].offsetWords) * 2 + 20);
    WriteFileBytes(path, shp);

    CShpFileLayer layer("shp", path);
    ASSERT_TRUE(layer.Open(nullptr, nullptr, 0));
    ProgressRecorder recorder;
    EXPECT_EQ(layer.Load(nullptr, nullptr, &recorder, 0), 4);
    EXPECT_EQ(layer.GetSkippedRecordCount(), 2);
    EXPECT_EQ(recorder.messages.size(), 6u);  // skipped records still count towards progress
    EXPECT_EQ(layer.GetFeature(2), nullptr);
    EXPECT_EQ(layer.GetFeature(5), nullptr);
    for (int id : {0, 1, 3, 4}) {
        ASSERT_NE(layer.GetFeature(id), nullptr);
        EXPECT_EQ(FirstPoint(layer.GetFeature(id)).x, id);
    }
}

TEST_F(ShpFileLayerTest, RecordsReusingTheBytesOfAnEarlierOneAreSkipped) {
    struct Case {
        const char* name;
        std::vector<int> order;  // which original index entry each new entry copies
        int loaded;
    };
    const Case cases[] = {
        {"all point at the first", {0, 0, 0, 0, 0}, 1},
        {"written back to front", {4, 3, 2, 1, 0}, 5},
        {"back to front, then repeats", {4, 2, 0, 2, 4}, 3},
        {"ascending with one repeat", {0, 1, 1, 3, 4}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir caseDir;
        const std::string path = caseDir.File("lines.shp");
        WriteShapefile(path, SHPT_ARC, MakeLineShapes(5, 40));
        const std::vector<IndexEntry> original =
            ReadIndex(ReadFileBytes(caseDir.File("lines.shx")));
        std::vector<IndexEntry> rewritten;
        for (int from : c.order) {
            rewritten.push_back(original[static_cast<std::size_t>(from)]);
        }
        RewriteIndex(caseDir.File("lines.shx"), rewritten);

        CShpFileLayer layer("shp", path);
        ASSERT_TRUE(layer.Open(nullptr, nullptr, 0));
        EXPECT_EQ(layer.Load(nullptr, nullptr, nullptr, 0), c.loaded);
        EXPECT_EQ(layer.GetSkippedRecordCount(), 5 - c.loaded);
        DrainThreadQueue();
    }
}

TEST_F(ShpFileLayerTest, ARecordOverlappingPartOfAnotherIsSkipped) {
    const std::string path = LineFile(3);
    std::vector<IndexEntry> index = ReadIndex(ReadFileBytes(dir.File("lines.shx")));
    // Entries back to front, all disjoint, except that the last claims a length running on
    // into the bytes of the record read before it, in its index entry and its own header.
    std::swap(index[0], index[2]);
    index[2].lengthWords = index[1].offsetWords - index[2].offsetWords + 8;
    RewriteIndex(dir.File("lines.shx"), index);
    std::string shp = ReadFileBytes(path);
    WriteBigEndian(shp, static_cast<std::size_t>(index[2].offsetWords) * 2 + 4,
                   index[2].lengthWords);
    WriteFileBytes(path, shp);
    CShpFileLayer layer("shp", path);
    ASSERT_TRUE(layer.Open(nullptr, nullptr, 0));
    layer.Load(nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(layer.GetSkippedRecordCount(), 1);
    DrainThreadQueue();
}

TEST_F(ShpFileLayerTest, AnIndexOverstatingALengthLosesNoRecord) {
    const std::string path = LineFile(3);
    std::vector<IndexEntry> index = ReadIndex(ReadFileBytes(dir.File("lines.shx")));
    // Four bytes more than record 0 holds: only its own header's length is decoded, so
    // record 1, right after it, does not reuse its bytes.
    index[0].lengthWords += 2;
    RewriteIndex(dir.File("lines.shx"), index);
    CShpFileLayer layer("shp", path);
    ASSERT_TRUE(layer.Open(nullptr, nullptr, 0));
    EXPECT_EQ(layer.Load(nullptr, nullptr, nullptr, 0), 3);
    EXPECT_EQ(layer.GetSkippedRecordCount(), 0);
    for (int id : {0, 1, 2}) {
        ASSERT_NE(layer.GetFeature(id), nullptr);
        EXPECT_EQ(FirstPoint(layer.GetFeature(id)).x, id);
    }
    DrainThreadQueue();
}

TEST_F(ShpFileLayerTest, RecordsInTheBytesOfADamagedRecordAreSkippedToo) {
    const std::string path = LineFile(3);
    std::vector<IndexEntry> index = ReadIndex(ReadFileBytes(dir.File("lines.shx")));
    std::string shp = ReadFileBytes(path);
    // Record 0 claims a million vertices and a length that runs over all of record 1, so
    // shapelib reads those bytes and refuses the record; record 1 must not read them again.
    const std::size_t record0 = static_cast<std::size_t>(index[0].offsetWords) * 2;
    shp[record0 + kPointCountOffset] = '\x40';
    shp[record0 + kPointCountOffset + 1] = '\x42';
    shp[record0 + kPointCountOffset + 2] = '\x0F';
    index[0].lengthWords = index[1].offsetWords + index[1].lengthWords - index[0].offsetWords;
    WriteBigEndian(shp, record0 + 4, index[0].lengthWords);
    WriteFileBytes(path, shp);
    RewriteIndex(dir.File("lines.shx"), index);

    CShpFileLayer layer("shp", path);
    ASSERT_TRUE(layer.Open(nullptr, nullptr, 0));
    EXPECT_EQ(layer.Load(nullptr, nullptr, nullptr, 0), 1);
    EXPECT_EQ(layer.GetSkippedRecordCount(), 2);
    ASSERT_NE(layer.GetFeature(2), nullptr);
    DrainThreadQueue();
}

}  // namespace
