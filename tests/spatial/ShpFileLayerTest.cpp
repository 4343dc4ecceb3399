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

}  // namespace
