#include "tests/crs/PrjFixtures.h"

using namespace crs;

namespace crstest {

// Written by PROJ's projinfo -o WKT1_ESRI, as ArcGIS writes them.
const char* const kPrjKorea2000CentralBelt2010 =
    "PROJCS[\"Korea_2000_Korea_Central_Belt_2010\",GEOGCS[\"GCS_Korea_2000\","
    "DATUM[\"D_Korea_2000\",SPHEROID[\"GRS_1980\",6378137.0,298.257222101]],"
    "PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],"
    "PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"False_Easting\",200000.0],"
    "PARAMETER[\"False_Northing\",600000.0],PARAMETER[\"Central_Meridian\",127.0],"
    "PARAMETER[\"Scale_Factor\",1.0],PARAMETER[\"Latitude_Of_Origin\",38.0],"
    "UNIT[\"Meter\",1.0]]";
const char* const kPrjKorea2000Unified =
    "PROJCS[\"Korea_2000_Korea_Unified_Coordinate_System\",GEOGCS[\"GCS_Korea_2000\","
    "DATUM[\"D_Korea_2000\",SPHEROID[\"GRS_1980\",6378137.0,298.257222101]],"
    "PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],"
    "PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"False_Easting\",1000000.0],"
    "PARAMETER[\"False_Northing\",2000000.0],PARAMETER[\"Central_Meridian\",127.5],"
    "PARAMETER[\"Scale_Factor\",0.9996],PARAMETER[\"Latitude_Of_Origin\",38.0],"
    "UNIT[\"Meter\",1.0]]";
const char* const kPrjKorean1985ModifiedCentral =
    "PROJCS[\"Korean_1985_Modified_Korea_Central_Belt\",GEOGCS[\"GCS_Korean_Datum_1985\","
    "DATUM[\"D_Korean_Datum_1985\",SPHEROID[\"Bessel_1841\",6377397.155,299.1528128]],"
    "PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],"
    "PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"False_Easting\",200000.0],"
    "PARAMETER[\"False_Northing\",500000.0],PARAMETER[\"Central_Meridian\",127.002890277778],"
    "PARAMETER[\"Scale_Factor\",1.0],PARAMETER[\"Latitude_Of_Origin\",38.0],"
    "UNIT[\"Meter\",1.0]]";
const char* const kPrjWgs84Utm52N =
    "PROJCS[\"WGS_1984_UTM_Zone_52N\",GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\","
    "SPHEROID[\"WGS_1984\",6378137.0,298.257223563]],PRIMEM[\"Greenwich\",0.0],"
    "UNIT[\"Degree\",0.0174532925199433]],PROJECTION[\"Transverse_Mercator\"],"
    "PARAMETER[\"False_Easting\",500000.0],PARAMETER[\"False_Northing\",0.0],"
    "PARAMETER[\"Central_Meridian\",129.0],PARAMETER[\"Scale_Factor\",0.9996],"
    "PARAMETER[\"Latitude_Of_Origin\",0.0],UNIT[\"Meter\",1.0]]";
const char* const kPrjWgs84 =
    "GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137.0,"
    "298.257223563]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]]";

Wgs84Plan PlanFromPrj(const testsupport::TempDir& dir, const std::string& text,
                      const Extent& bounds) {
    const std::string prj = dir.File("roads.prj");
    testsupport::WriteFileBytes(prj, text);
    return PlanWgs84Output(CrsSources{prj, std::nullopt, bounds});
}

const char* const kPrjWgs84ThreeD =
    "GEOGCS[\"WGS_1984_3D\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137.0,"
    "298.257223563]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433],"
    "LINUNIT[\"Meter\",1.0]]";

}  // namespace crstest
