// One catalog for many inputs: inputs that name the same system share what PROJ made of it,
// and get what each would have got on its own.

#include "crs/CrsCatalog.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/crs/PrjFixtures.h"
#include "tests/support/TempDir.h"

using namespace crs;

namespace {

std::string WritePrj(const testsupport::TempDir& dir, const std::string& name,
                     const std::string& text) {
    const std::string path = dir.File(name + ".prj");
    std::ofstream(path) << text;
    return path;
}

CrsSources FromPrj(const std::string& prj) {
    return CrsSources{prj, std::nullopt, crstest::kProjectedBounds};
}

TEST(CrsCatalog, InputsOfOneSystemShareItsOperationAndGetTheirOwnAnswers) {
    testsupport::TempDir dir;
    const std::string a = WritePrj(dir, "a", crstest::kPrjKorea2000CentralBelt2010);
    const std::string b = WritePrj(dir, "b", crstest::kPrjKorea2000CentralBelt2010);
    const std::string other = WritePrj(dir, "c", crstest::kPrjKorea2000Unified);
    const std::string broken = WritePrj(dir, "d", "PROJCS[nonsense");
    CCrsCatalog catalog;

    const SharedWgs84Plan first = catalog.Plan(FromPrj(a));
    const SharedWgs84Plan second = catalog.Plan(FromPrj(b));
    ASSERT_EQ(first.outcome, Wgs84PlanOutcome::Transform) << first.reason;
    EXPECT_EQ(first.operation, second.operation);
    EXPECT_NE(catalog.Plan(FromPrj(other)).operation, first.operation);

    // A refusal is kept as PROJ gave it, once for every input of that text.
    const Wgs84Plan alone = PlanWgs84Output(FromPrj(broken));
    for (int i = 0; i < 2; ++i) {
        const SharedWgs84Plan refused = catalog.Plan(FromPrj(broken));
        EXPECT_EQ(refused.outcome, alone.outcome);
        EXPECT_EQ(refused.reason, alone.reason);
    }

    // The user's system is its own key, whatever the .prj beside the input says.
    CrsSources named = FromPrj(other);
    named.sourceCrs = "EPSG:5186";
    const SharedWgs84Plan fromOption = catalog.Plan(named);
    EXPECT_EQ(fromOption.outcome, Wgs84PlanOutcome::Transform);
    EXPECT_EQ(catalog.Plan(named).operation, fromOption.operation);
    EXPECT_NE(fromOption.operation, first.operation);

    // No system at all: the bounds of each input decide, nothing is shared.
    const std::string missing = dir.File("none.prj");
    EXPECT_EQ(catalog.Plan(CrsSources{missing, std::nullopt, {126, 37, 127, 38}}).outcome,
              Wgs84PlanOutcome::AssumedWgs84);
    EXPECT_EQ(catalog.Plan(FromPrj(missing)).outcome, Wgs84PlanOutcome::NoSystem);

    EXPECT_EQ(catalog.DescribeStored(a), DescribeStoredSystem(a));
    EXPECT_EQ(catalog.DescribeStored(b), DescribeStoredSystem(a));
    EXPECT_EQ(catalog.DescribeStored(other), DescribeStoredSystem(other));
}

}  // namespace
