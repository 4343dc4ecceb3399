#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <limits>
#include <optional>
#include <string>

#include "crs/CrsMessages.h"
#include "crs/PrjFile.h"
#include "crs/Wgs84Plan.h"
#include "tests/crs/PrjFixtures.h"

using namespace crs;

namespace {

constexpr Extent kLonLatBounds{126.5, 33.0, 129.5, 38.5};
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

enum class Prj { None, Missing, Folder, Fifo, Text };

struct PlanCase {
    const char* label;
    Prj prj;
    std::string prjText;
    std::optional<std::string> sourceCrs;
    Extent bounds;
    Wgs84PlanOutcome outcome;
    std::string reasonPart;  // a part of the reason a refusal must give
};

std::string PrjPath(const testsupport::TempDir& dir, const PlanCase& c) {
    const std::string path = dir.File("roads.prj");
    switch (c.prj) {
        case Prj::None:
            return {};
        case Prj::Missing:
            break;
        case Prj::Folder:
            std::filesystem::create_directory(path);
            break;
        case Prj::Fifo:
            mkfifo(path.c_str(), 0600);
            break;
        case Prj::Text:
            testsupport::WriteFileBytes(path, c.prjText);
            break;
    }
    return path;
}

const char* const kUnknownMethod =
    "PROJCS[\"x\",GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137.0,"
    "298.257223563]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],"
    "PROJECTION[\"Foo_Bar\"],UNIT[\"Meter\",1.0]]";

TEST(Wgs84Plan, TheSystemComesFromTheOptionElseThePrjElseTheBounds) {
    using O = Wgs84PlanOutcome;
    const Extent projected = crstest::kProjectedBounds;
    const std::string wgs84 = crstest::kPrjWgs84;
    const std::string korea = crstest::kPrjKorea2000CentralBelt2010;
    const PlanCase cases[] = {
        {"no .prj, bounds fit", Prj::None, "", std::nullopt, kLonLatBounds, O::AssumedWgs84, ""},
        {"missing .prj, bounds fit", Prj::Missing, "", std::nullopt, kLonLatBounds, O::AssumedWgs84,
         ""},
        {"empty file's zero bounds",
         Prj::None,
         "",
         std::nullopt,
         {0, 0, 0, 0},
         O::AssumedWgs84,
         ""},
        {"no .prj, projected bounds", Prj::None, "", std::nullopt, projected, O::NoSystem, ""},
        {"no .prj, bounds past 180",
         Prj::None,
         "",
         std::nullopt,
         {170, 0, 181, 10},
         O::NoSystem,
         ""},
        {"no .prj, NaN bounds", Prj::None, "", std::nullopt, {kNan, 0, 1, 1}, O::NoSystem, ""},
        {"a folder is no .prj", Prj::Folder, "", std::nullopt, projected, O::NoSystem, ""},
        {"nor is a FIFO, nobody writes", Prj::Fifo, "", std::nullopt, projected, O::NoSystem, ""},
        {"ESRI WGS 84", Prj::Text, wgs84, std::nullopt, projected, O::Identity, ""},
        {"WGS 84 with a line end", Prj::Text, wgs84 + "\r\n", std::nullopt, projected, O::Identity,
         ""},
        {"Korea 2000", Prj::Text, korea, std::nullopt, kLonLatBounds, O::Transform, ""},
        {"Korea 2000 geographic", Prj::None, "", "EPSG:4737", kLonLatBounds, O::Transform, ""},
        {"EPSG:4326 is lon/lat here", Prj::Text, korea, "EPSG:4326", projected, O::Identity, ""},
        {"CRS84", Prj::None, "", "OGC:CRS84", projected, O::Identity, ""},
        {"3-D WGS 84 .prj", Prj::Text, crstest::kPrjWgs84ThreeD, std::nullopt, projected,
         O::Identity, ""},
        {"EPSG:4979", Prj::None, "", "EPSG:4979", projected, O::Identity, ""},
        {"3-D ETRS89 is another", Prj::None, "", "EPSG:4937", kLonLatBounds, O::Transform, ""},
        {"PROJ string without type", Prj::None, "", "+proj=longlat +datum=WGS84", projected,
         O::Identity, ""},
        {"UTM as a PROJ string", Prj::None, "", "+proj=utm +zone=52 +datum=WGS84", projected,
         O::Transform, ""},
        {"option replaces a bad .prj", Prj::Text, "garbage", "EPSG:5186", projected, O::Transform,
         ""},
        {"garbage .prj", Prj::Text, "garbage", std::nullopt, kLonLatBounds, O::UnusablePrj,
         "unrecognized format"},
        {"truncated .prj", Prj::Text, korea.substr(0, 60), std::nullopt, projected, O::UnusablePrj,
         "missing"},
        {"empty .prj", Prj::Text, "\n", std::nullopt, kLonLatBounds, O::UnusablePrj, "empty"},
        {"oversized .prj", Prj::Text, std::string(kMaxPrjBytes + 1, ' '), std::nullopt, projected,
         O::UnusablePrj, "1 MiB"},
        {"unknown EPSG code", Prj::Text, korea, "EPSG:99999", projected, O::UnusableSourceCrs,
         "not found"},
        {"an operation's code", Prj::None, "", "urn:ogc:def:coordinateOperation:EPSG::1671",
         projected, O::UnusableSourceCrs, "operation"},
        {"unknown projection method", Prj::Text, kUnknownMethod, std::nullopt, projected,
         O::NoOperation, "Foo_Bar"},
    };
    for (const PlanCase& c : cases) {
        SCOPED_TRACE(c.label);
        testsupport::TempDir dir;
        const Wgs84Plan plan = PlanWgs84Output(CrsSources{PrjPath(dir, c), c.sourceCrs, c.bounds});
        EXPECT_EQ(plan.outcome, c.outcome) << plan.reason;
        EXPECT_EQ(plan.operation != nullptr, c.outcome == O::Transform);
        EXPECT_EQ(IsRefusal(plan.outcome), !c.reasonPart.empty() || c.outcome == O::NoSystem);
        EXPECT_NE(plan.reason.find(c.reasonPart), std::string::npos) << plan.reason;
    }
}

TEST(Wgs84Plan, RefusalsSayWhatToDo) {
    EXPECT_EQ(RefusalMessage(Wgs84PlanOutcome::NoSystem, ""),
              "no .prj names the coordinate system and the bounds are not longitude/latitude; "
              "name the system with --source-crs");
    EXPECT_EQ(RefusalMessage(Wgs84PlanOutcome::UnusablePrj, "missing ]", "roads.prj"),
              "roads.prj cannot be used (missing ]); name the system with --source-crs");
    EXPECT_EQ(RefusalMessage(Wgs84PlanOutcome::UnusableSourceCrs, "crs not found"),
              "--source-crs names no coordinate system PROJ can use (crs not found)");
}

}  // namespace
