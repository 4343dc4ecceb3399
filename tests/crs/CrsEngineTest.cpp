// Coordinate systems through the engine: the document written with the transform, the one
// written as stored, and the records left out.

#include <gtest/gtest.h>
#include <shapefil.h>

#include <filesystem>
#include <string>
#include <vector>

#include "crs/CrsTransformFactory.h"
#include "engine/Engine.h"
#include "tests/crs/PrjFixtures.h"
#include "tests/support/ShapeFixtures.h"
#include "tests/support/TempDir.h"

using namespace crs;

namespace {

using testsupport::ReadFileBytes;
using testsupport::TempDir;

// Seoul and Busan in Korea 2000 / Central Belt 2010 (see the known points of the transform
// tests), and the six decimals cs2cs gives for them.
const Point kSeoul{198056, 551885};
const Point kBusan{389077, 288994};
constexpr const char* kSeoulLine = "126.977996,37.566500\r\n";
constexpr const char* kBusanLine = "129.075602,35.179602\r\n";
const Point kOutside{1e12, 1e12};

std::string WriteRoads(const TempDir& dir, const std::vector<testsupport::Shape>& shapes,
                       const char* prj) {
    const std::string shp = dir.File("roads.shp");
    testsupport::WriteShapefile(shp, SHPT_ARC, shapes);
    if (prj != nullptr) {
        testsupport::WriteFileBytes(dir.File("roads.prj"), prj);
    }
    return shp;
}

engine::EngineReport Convert(const std::string& shp, const std::string& kml,
                             engine::IVertexTransformFactory* transform,
                             std::size_t chunkBytes = std::size_t{1} << 20) {
    engine::EngineSettings settings;
    settings.workers = 3;
    settings.chunkBytes = chunkBytes;
    return engine::ConvertWithEngine(shp, kml, settings, {nullptr, transform, nullptr, nullptr});
}

std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t count = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++count;
    }
    return count;
}

TEST(CrsEngine, ProjectedCoordinatesAreWrittenAsLongitudeLatitude) {
    TempDir dir;
    const std::string shp =
        WriteRoads(dir, {{{kSeoul, kBusan}}}, crstest::kPrjKorea2000CentralBelt2010);
    CCrsTransformFactory toWgs84(CrsMode::ToWgs84);
    const engine::EngineReport report = Convert(shp, dir.File("roads.kml"), &toWgs84);
    EXPECT_EQ(report.outcome, engine::EngineOutcome::Completed);
    EXPECT_TRUE(report.notes.empty());
    const std::string kml = ReadFileBytes(dir.File("roads.kml"));
    EXPECT_NE(kml.find(std::string(kSeoulLine) + kBusanLine), std::string::npos) << kml;
}

TEST(CrsEngine, LongitudeLatitudeInputsGiveTheDocumentWithoutTheOption) {
    const std::vector<testsupport::Shape> shapes = {{{{126.97, 37.56}, {129.07, 35.17}}},
                                                    {{{-180, -90}, {180, 90}}}};
    for (const char* prj : {crstest::kPrjWgs84, static_cast<const char*>(nullptr)}) {
        TempDir dir;
        const std::string shp = WriteRoads(dir, shapes, prj);
        ASSERT_EQ(Convert(shp, dir.File("plain.kml"), nullptr).outcome,
                  engine::EngineOutcome::Completed);
        CCrsTransformFactory toWgs84(CrsMode::ToWgs84);
        const engine::EngineReport report = Convert(shp, dir.File("wgs84.kml"), &toWgs84);
        EXPECT_EQ(report.outcome, engine::EngineOutcome::Completed);
        EXPECT_EQ(report.notes.size(), prj == nullptr ? 1u : 0u);
        EXPECT_EQ(ReadFileBytes(dir.File("wgs84.kml")), ReadFileBytes(dir.File("plain.kml")));
    }
}

// Whether the record is whole in one chunk or cut into pieces over several, one point
// outside the domain leaves the whole record out and nothing else.
TEST(CrsEngine, ARecordWithAPointOutsideTheDomainIsSkipped) {
    testsupport::Part longGood, longBad;
    for (int i = 0; i < 200; ++i) {
        longGood.push_back(Point{kSeoul.x + i, kSeoul.y - i});
        longBad.push_back(Point{kSeoul.x + i, kSeoul.y - i});
    }
    longBad.back() = kOutside;
    const std::vector<testsupport::Shape> shapes = {{{kSeoul, kBusan}},
                                                    {{kSeoul, kOutside, kBusan}},
                                                    {longGood},
                                                    {longBad},
                                                    {{kBusan, kSeoul}}};
    for (const std::size_t chunkBytes : {std::size_t{1} << 20, std::size_t{256}}) {
        SCOPED_TRACE(chunkBytes);
        TempDir dir;
        const std::string shp = WriteRoads(dir, shapes, crstest::kPrjKorea2000CentralBelt2010);
        CCrsTransformFactory toWgs84(CrsMode::ToWgs84);
        const engine::EngineReport report =
            Convert(shp, dir.File("roads.kml"), &toWgs84, chunkBytes);
        EXPECT_EQ(report.outcome, engine::EngineOutcome::CompletedWithSkippedRecords);
        EXPECT_EQ(report.skippedRecords, 2);
        EXPECT_EQ(report.untransformedRecords, 2);
        EXPECT_EQ(report.reason,
                  "2 shapes have points outside the coordinate transformation's domain");
        const std::string kml = ReadFileBytes(dir.File("roads.kml"));
        EXPECT_EQ(Count(kml, "<Placemark>"), 3u);
        EXPECT_EQ(Count(kml, kSeoulLine), 3u);
        EXPECT_EQ(kml.find("inf"), std::string::npos);
    }
}

TEST(CrsEngine, AsStoredNamesTheSystemAndChangesNothing) {
    TempDir dir;
    const std::string shp =
        WriteRoads(dir, {{{kSeoul, kBusan}}}, crstest::kPrjKorea2000CentralBelt2010);
    ASSERT_EQ(Convert(shp, dir.File("plain.kml"), nullptr).outcome,
              engine::EngineOutcome::Completed);
    CCrsTransformFactory asStored(CrsMode::AsStored);
    const engine::EngineReport report = Convert(shp, dir.File("stored.kml"), &asStored);
    EXPECT_EQ(report.notes, std::vector<std::string>{
                                "coordinates are Korea 2000 / Central Belt 2010 (EPSG:5186), "
                                "written as stored; --to-wgs84 writes longitude/latitude"});
    EXPECT_EQ(ReadFileBytes(dir.File("stored.kml")), ReadFileBytes(dir.File("plain.kml")));
}

TEST(CrsEngine, AnInputWithoutAKnownSystemIsRefusedWithoutADocument) {
    TempDir dir;
    const std::string shp = WriteRoads(dir, {{{kSeoul, kBusan}}}, nullptr);
    CCrsTransformFactory toWgs84(CrsMode::ToWgs84);
    const engine::EngineReport report = Convert(shp, dir.File("roads.kml"), &toWgs84);
    EXPECT_EQ(report.outcome, engine::EngineOutcome::InputNotReadable);
    EXPECT_NE(report.reason.find("--source-crs"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir.File("roads.kml")));

    CCrsTransformFactory named(CrsMode::ToWgs84, "EPSG:5186");
    EXPECT_EQ(Convert(shp, dir.File("roads.kml"), &named).outcome,
              engine::EngineOutcome::Completed);
    EXPECT_NE(ReadFileBytes(dir.File("roads.kml")).find(kSeoulLine), std::string::npos);
}

}  // namespace
