#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "crs/Wgs84Plan.h"
#include "tests/crs/PrjFixtures.h"

using namespace crs;

namespace {

using crstest::PlanFromPrj;

struct KnownPoint {
    double x, y;      // as the shapefile stores them: easting, northing
    double lon, lat;  // cs2cs -f %.9f EPSG:<code> EPSG:4326, fed northing/easting or
                      // easting/northing as the EPSG system orders its axes
};

struct SystemCase {
    const char* name;
    const char* prj;
    const char* epsg;
    std::vector<KnownPoint> points;
};

// Seoul, Busan, Jeju and Gangneung in each system.
const SystemCase kSystems[] = {
    {"Korea 2000 / Central Belt 2010",
     crstest::kPrjKorea2000CentralBelt2010,
     "EPSG:5186",
     {{198056, 551885, 126.977995849, 37.566499724},
      {389077, 288994, 129.075602211, 35.179602161},
      {156437.5, 100758.5, 126.531199788, 33.499600166},
      {365343.5, 574120, 128.876099429, 37.751899610}}},
    {"Korea 2000 / Unified CS",
     crstest::kPrjKorea2000Unified,
     "EPSG:5179",
     {{953901, 1952032, 126.977998133, 37.566499262},
      {1143467, 1688282, 129.075595835, 35.179600216},
      {910010.5, 1501280, 126.531199487, 33.499601900},
      {1121227, 1973365, 128.876102907, 37.751902126}}},
    {"Korean 1985 / Modified Central Belt (Bessel, datum shift)",
     crstest::kPrjKorean1985ModifiedCentral,
     "EPSG:5174",
     {{197987, 451580, 126.978002912, 37.566501301},
      {389004, 188684, 129.075597985, 35.179601966},
      {156361, 451, 126.531198927, 33.499600122},
      {365276, 473812, 128.876104533, 37.751897962}}},
    {"WGS 84 / UTM zone 52N",
     crstest::kPrjWgs84Utm52N,
     "EPSG:32652",
     {{321424, 4159641, 126.977996674, 37.566503175},
      {506884, 3892963, 129.075605291, 35.179600595},
      {270656, 3709403, 126.531204494, 33.499599864},
      {489085, 4178296, 128.876095872, 37.751903454}}},
};

// Well inside the last of the six decimals a document carries.
constexpr double kToleranceDegrees = 1e-8;

void ExpectKnownPoints(const SystemCase& system, Wgs84Plan plan) {
    ASSERT_EQ(plan.outcome, Wgs84PlanOutcome::Transform) << plan.reason;
    std::vector<double> x, y;
    for (const KnownPoint& p : system.points) {
        x.push_back(p.x);
        y.push_back(p.y);
    }
    auto transformer = plan.operation->MakeTransformer();
    EXPECT_EQ(transformer->Transform(x.data(), y.data(), nullptr, x.size()), 0u);
    for (std::size_t i = 0; i < system.points.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(x[i], system.points[i].lon, kToleranceDegrees);
        EXPECT_NEAR(y[i], system.points[i].lat, kToleranceDegrees);
    }
}

TEST(Wgs84Transform, KnownPointsFromEsriPrj) {
    for (const SystemCase& system : kSystems) {
        SCOPED_TRACE(system.name);
        testsupport::TempDir dir;
        ExpectKnownPoints(system, PlanFromPrj(dir, system.prj));
    }
}

// The EPSG definitions of the Korean systems put northing first; the shapefile's x is still
// the easting.
TEST(Wgs84Transform, KnownPointsFromEpsgCodeReplacingThePrj) {
    for (const SystemCase& system : kSystems) {
        SCOPED_TRACE(system.name);
        testsupport::TempDir dir;
        const std::string prj = dir.File("roads.prj");
        testsupport::WriteFileBytes(prj, "not a coordinate system");
        ExpectKnownPoints(system,
                          PlanWgs84Output(CrsSources{prj, system.epsg, crstest::kProjectedBounds}));
    }
}

TEST(Wgs84Transform, ZIsCarriedThroughAHorizontalOperation) {
    testsupport::TempDir dir;
    Wgs84Plan plan = PlanFromPrj(dir, crstest::kPrjKorea2000CentralBelt2010);
    ASSERT_EQ(plan.outcome, Wgs84PlanOutcome::Transform);
    double x = 198056, y = 551885, z = 38.5;
    EXPECT_EQ(plan.operation->MakeTransformer()->Transform(&x, &y, &z, 1), 0u);
    EXPECT_NEAR(x, 126.977995849, kToleranceDegrees);
    EXPECT_DOUBLE_EQ(z, 38.5);
}

TEST(Wgs84Transform, PointsOutsideTheDomainAreCountedAndTheOthersStillTransformed) {
    testsupport::TempDir dir;
    Wgs84Plan plan = PlanFromPrj(dir, crstest::kPrjKorea2000CentralBelt2010);
    ASSERT_EQ(plan.outcome, Wgs84PlanOutcome::Transform);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> x{198056, 1e12, 389077, nan, 3e7};
    std::vector<double> y{551885, 1e12, 288994, 5.0, 3e7};
    auto transformer = plan.operation->MakeTransformer();
    EXPECT_EQ(transformer->Transform(x.data(), y.data(), nullptr, x.size()), 3u);
    EXPECT_NEAR(x[0], 126.977995849, kToleranceDegrees);
    EXPECT_NEAR(y[2], 35.179602161, kToleranceDegrees);
    EXPECT_FALSE(std::isfinite(x[1]));
    // The next batch starts clean.
    double x2 = 198056, y2 = 551885;
    EXPECT_EQ(transformer->Transform(&x2, &y2, nullptr, 1), 0u);
    EXPECT_EQ(transformer->Transform(nullptr, nullptr, nullptr, 0), 0u);
}

}  // namespace
