#include "crs/CrsTransformFactory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/crs/PrjFixtures.h"

using namespace crs;

namespace {

engine::SourceInfo Source(const testsupport::TempDir& dir, const char* prjText,
                          const Extent& bounds = crstest::kProjectedBounds) {
    engine::SourceInfo source;
    source.shpPath = dir.File("roads.shp");
    if (prjText != nullptr) {
        source.prjPath = dir.File("roads.prj");
        testsupport::WriteFileBytes(source.prjPath, prjText);
    }
    source.extent = bounds;
    return source;
}

std::vector<std::string> Notes(const CCrsTransformFactory& factory) {
    std::vector<std::string> notes;
    factory.AddNotes(0, notes);
    return notes;
}

TEST(CrsTransformFactory, AsStoredOnlyNotesAProjectedSystem) {
    testsupport::TempDir dir;
    std::string reason;
    CCrsTransformFactory korea(CrsMode::AsStored);
    ASSERT_TRUE(korea.Prepare(Source(dir, crstest::kPrjKorea2000CentralBelt2010), reason));
    EXPECT_FALSE(korea.Transforms());
    EXPECT_EQ(Notes(korea), std::vector<std::string>{
                                "coordinates are Korea 2000 / Central Belt 2010 (EPSG:5186), "
                                "written as stored; --to-wgs84 writes longitude/latitude"});
    for (const char* prj : {crstest::kPrjWgs84, "garbage", static_cast<const char*>(nullptr)}) {
        CCrsTransformFactory quiet(CrsMode::AsStored);
        ASSERT_TRUE(quiet.Prepare(Source(dir, prj), reason));
        EXPECT_FALSE(quiet.Transforms());
        EXPECT_TRUE(Notes(quiet).empty());
    }
}

TEST(CrsTransformFactory, ToWgs84RefusesWhatItCannotPlace) {
    testsupport::TempDir dir;
    std::string reason;
    CCrsTransformFactory none(CrsMode::ToWgs84);
    EXPECT_FALSE(none.Prepare(Source(dir, nullptr), reason));
    EXPECT_NE(reason.find("--source-crs"), std::string::npos);

    CCrsTransformFactory garbage(CrsMode::ToWgs84);
    EXPECT_FALSE(garbage.Prepare(Source(dir, "garbage"), reason));
    EXPECT_EQ(reason,
              "roads.prj cannot be used (unrecognized format / unknown name); name the system "
              "with --source-crs");
}

TEST(CrsTransformFactory, ToWgs84OnLongitudeLatitudeWrapsLongitudesAndChecksLatitudes) {
    testsupport::TempDir dir;
    std::string reason;
    CCrsTransformFactory wgs84(CrsMode::ToWgs84);
    ASSERT_TRUE(wgs84.Prepare(Source(dir, crstest::kPrjWgs84), reason));
    EXPECT_TRUE(Notes(wgs84).empty());
    CCrsTransformFactory assumed(CrsMode::ToWgs84);
    ASSERT_TRUE(assumed.Prepare(Source(dir, nullptr, Extent{126, 37, 127, 38}), reason));
    EXPECT_EQ(Notes(assumed).size(), 1u);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double x, y;
        double wrappedX;  // NaN: the point has no place, its shape is skipped
    } cases[] = {
        {126.978, 37.5665, 126.978},  // inside: the very same number
        {180, 90, 180},
        {-180, -90, -180},
        {180.003313, 1, 180.003313 - 360},
        // A rounding error beyond 180 stays on its side (Natural Earth's vertices); a
        // billionth of a degree is the most taken for one.
        {180.00000000000003, 1, 180},
        {180.00000000000006, 1, 180},
        {-180.00000000000003, 1, -180},
        {180 + 1e-9, 1, 180},
        {180 + 2e-9, 1, 180 + 2e-9 - 360},
        {-180 - 2e-9, 1, -180 - 2e-9 + 360},
        {-180.5, 1, 179.5},
        {540.25, 1, -179.75},
        {10, 90.000001, nan},
        {10, -91, nan},
        {nan, 10, nan},
        {10, nan, nan},
        {std::numeric_limits<double>::infinity(), 10, nan},
    };
    for (CCrsTransformFactory* factory : {&wgs84, &assumed}) {
        ASSERT_TRUE(factory->Transforms());
        const auto transform = factory->NewTransform(reason);
        ASSERT_NE(transform, nullptr) << reason;
        for (const auto& c : cases) {
            double x = c.x;
            double y = c.y;
            const std::size_t unplaced =
                transform->Transform(engine::TransformBatch{&x, &y, nullptr, 1});
            if (std::isnan(c.wrappedX)) {
                EXPECT_EQ(unplaced, 1u) << c.x << "," << c.y;
            } else {
                EXPECT_EQ(unplaced, 0u) << c.x << "," << c.y;
                EXPECT_EQ(x, c.wrappedX) << c.x << "," << c.y;
                EXPECT_EQ(y, c.y);
            }
        }
    }
}

TEST(CrsTransformFactory, ToWgs84TransformsPerWorker) {
    testsupport::TempDir dir;
    std::string reason;
    CCrsTransformFactory factory(CrsMode::ToWgs84, "EPSG:5186");
    ASSERT_TRUE(factory.Prepare(Source(dir, "garbage"), reason)) << reason;
    ASSERT_TRUE(factory.Transforms());
    auto first = factory.NewTransform(reason);
    auto second = factory.NewTransform(reason);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    double x[] = {198056, 1e12};
    double y[] = {551885, 1e12};
    EXPECT_EQ(first->Transform(engine::TransformBatch{x, y, nullptr, 2}), 1u);
    EXPECT_NEAR(x[0], 126.977995849, 1e-8);
    EXPECT_NEAR(y[0], 37.566499724, 1e-8);
    EXPECT_TRUE(Notes(factory).empty());
}

}  // namespace
