// Run under ThreadSanitizer too: every test here starts the engine's threads.

#include <gtest/gtest.h>
#include <shapefil.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "convert/ConvertShpToKml.h"
#include "engine/ByteBudget.h"
#include "engine/Engine.h"
#include "tests/engine/EngineTestFiles.h"
#include "tests/support/ShapeFixtures.h"
#include "tests/support/TempDir.h"

namespace {

using testsupport::ReadFileBytes;
using testsupport::TempDir;

std::string ConverterDocument(const TempDir& dir, const std::string& shp) {
    ConvertShpToKml(shp, dir.File("reference.kml"), [](const std::string&) {});
    return ReadFileBytes(dir.File("reference.kml"));
}

// Workers and chunk sizes from one worker with records on every chunk edge to many workers
// with one large record split over hundreds of chunks.
TEST(ConcurrentEngine, EveryWorkerCountAndChunkSizeWritesTheSameDocument) {
    TempDir dir;
    const std::string shp = dir.File("mixed.shp");
    testsupport::WriteShapefile(shp, SHPT_ARC, enginetest::MixedLineShapes(300, 20000));
    const std::string expected = ConverterDocument(dir, shp);
    const engine::EngineSettings settings[] = {
        {1, 52, 2}, {2, 100, 0}, {4, 1000, 3}, {8, 4096, 0}, {3, 1 << 16, 0}, {0, 1 << 20, 0},
    };
    for (const engine::EngineSettings& s : settings) {
        SCOPED_TRACE(std::to_string(s.workers) + " workers, chunks of " +
                     std::to_string(s.chunkBytes));
        const engine::EngineReport report =
            engine::ConvertWithEngine(shp, dir.File("engine.kml"), s);
        EXPECT_EQ(report.outcome, engine::EngineOutcome::Completed);
        EXPECT_TRUE(ReadFileBytes(dir.File("engine.kml")) == expected);
    }
}

TEST(ConcurrentEngine, PolygonRingsPointsAndEmptyFilesMatchTheConverter) {
    TempDir dir;
    const std::string polygons = dir.File("rings.shp");
    std::vector<testsupport::Shape> shapes;
    for (int r = 0; r < 50; ++r) {
        shapes.push_back(
            {{{0, 0}, {0, 10.0 + r}, {10, 10}, {0, 0}}, {{2, 2}, {4, 2}, {4, 4}, {2, 2}}});
    }
    testsupport::WriteShapefile(polygons, SHPT_POLYGON, shapes);
    const std::string empty = dir.File("empty.shp");
    testsupport::WriteShapefile(empty, SHPT_ARC, {});
    const std::string points = dir.File("points.shp");
    testsupport::WriteShapefile(points, SHPT_POINT, {{{Point{1, 2}}}, {{Point{3, 4}}}});
    for (const std::string& shp : {polygons, empty, points}) {
        SCOPED_TRACE(shp);
        const std::string expected = ConverterDocument(dir, shp);
        engine::ConvertWithEngine(shp, dir.File("engine.kml"), {4, 64, 0});
        EXPECT_EQ(ReadFileBytes(dir.File("engine.kml")), expected);
    }
}

// A chunk waits while the bytes in flight would pass the budget, goes alone when it is larger
// than the whole budget, and a raised stop lets a waiter go empty-handed.
TEST(ConcurrentByteBudget, ChunksWaitForRoomAndStopEndsTheWait) {
    engine::CByteBudget budget(100);
    std::atomic<bool> stop{false};
    ASSERT_TRUE(budget.Acquire(60, stop));
    std::atomic<bool> second{false};
    std::thread waiter([&] { second = budget.Acquire(60, stop); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(second.load()) << "60 + 60 bytes went past a budget of 100";
    budget.Release(60);
    waiter.join();
    EXPECT_TRUE(second.load());
    budget.Release(60);

    EXPECT_TRUE(budget.Acquire(1000, stop)) << "a chunk larger than the budget goes alone";
    std::atomic<bool> stopped{true};
    std::thread stopping([&] { stopped = budget.Acquire(1, stop); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    stop = true;
    budget.Wake();
    stopping.join();
    EXPECT_FALSE(stopped.load());
    budget.Release(1000);
}

// Conversions side by side sharing a budget that lets only one chunk through at a time still
// write the converter's document each.
TEST(ConcurrentEngine, ConversionsSharingATightBudgetWriteTheSameDocument) {
    TempDir dir;
    const std::string shp = dir.File("mixed.shp");
    testsupport::WriteShapefile(shp, SHPT_ARC, enginetest::MixedLineShapes(200, 5000));
    const std::string expected = ConverterDocument(dir, shp);
    engine::CByteBudget budget(1);
    std::vector<std::thread> conversions;
    std::vector<engine::EngineReport> reports(3);
    for (int i = 0; i < 3; ++i) {
        conversions.emplace_back([&, i] {
            engine::EngineSettings settings{2, 512, 0};
            settings.budget = &budget;
            reports[i] = engine::ConvertWithEngine(
                shp, dir.File("budget" + std::to_string(i) + ".kml"), settings);
        });
    }
    for (std::thread& conversion : conversions) {
        conversion.join();
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(reports[i].outcome, engine::EngineOutcome::Completed);
        EXPECT_TRUE(ReadFileBytes(dir.File("budget" + std::to_string(i) + ".kml")) == expected);
    }
}

}  // namespace
