#include <gtest/gtest.h>

#include "crs/CrsMessages.h"
#include "crs/Wgs84Plan.h"
#include "tests/crs/PrjFixtures.h"

using namespace crs;

namespace {

TEST(StoredSystem, ThePrjSystemIsNamedWithItsEpsgCode) {
    struct Case {
        const char* prj;
        const char* description;  // empty: no note
    };
    const Case cases[] = {
        {crstest::kPrjKorea2000CentralBelt2010, "Korea 2000 / Central Belt 2010 (EPSG:5186)"},
        {crstest::kPrjKorea2000Unified, "Korea 2000 / Unified CS (EPSG:5179)"},
        {crstest::kPrjKorean1985ModifiedCentral, "Korean 1985 / Modified Central Belt (EPSG:5174)"},
        {crstest::kPrjWgs84Utm52N, "WGS 84 / UTM zone 52N (EPSG:32652)"},
        // A system of its own keeps its own name.
        {"PROJCS[\"Campus grid\",GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\","
         "SPHEROID[\"WGS_1984\",6378137.0,298.257223563]],PRIMEM[\"Greenwich\",0.0],"
         "UNIT[\"Degree\",0.0174532925199433]],PROJECTION[\"Transverse_Mercator\"],"
         "PARAMETER[\"False_Easting\",1234.0],PARAMETER[\"False_Northing\",0.0],"
         "PARAMETER[\"Central_Meridian\",127.25],PARAMETER[\"Scale_Factor\",1.0],"
         "PARAMETER[\"Latitude_Of_Origin\",37.5],UNIT[\"Meter\",1.0]]",
         "Campus grid"},
        {crstest::kPrjWgs84, ""},
        {crstest::kPrjWgs84ThreeD, ""},
        {"garbage", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        testsupport::TempDir dir;
        const std::string prj = dir.File("roads.prj");
        testsupport::WriteFileBytes(prj, c.prj);
        EXPECT_EQ(DescribeStoredSystem(prj), c.description);
    }
    testsupport::TempDir dir;
    EXPECT_EQ(DescribeStoredSystem(dir.File("none.prj")), "");
}

TEST(StoredSystem, NoteText) {
    EXPECT_EQ(StoredCoordinatesNote("Korea 2000 / Central Belt 2010 (EPSG:5186)"),
              "coordinates are Korea 2000 / Central Belt 2010 (EPSG:5186), written as stored; "
              "--to-wgs84 writes longitude/latitude");
}

}  // namespace
