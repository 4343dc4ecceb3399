// Conversions side by side plan their inputs through one catalog at the same time.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "crs/CrsCatalog.h"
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

// One answers, all get the same operation.
TEST(ConcurrentCrsCatalog, InputsAskingAtOnceShareOneAnswer) {
    testsupport::TempDir dir;
    constexpr int kThreads = 8;
    std::vector<std::string> prjs;
    for (int i = 0; i < kThreads; ++i) {
        prjs.push_back(WritePrj(dir, std::string("p").append(std::to_string(i)),
                                i % 2 == 0 ? crstest::kPrjKorea2000CentralBelt2010
                                           : crstest::kPrjKorean1985ModifiedCentral));
    }
    CCrsCatalog catalog;
    std::vector<SharedWgs84Plan> plans(kThreads);
    std::vector<std::string> descriptions(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            plans[i] = catalog.Plan(FromPrj(prjs[i]));
            descriptions[i] = catalog.DescribeStored(prjs[i]);
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int i = 0; i < kThreads; ++i) {
        ASSERT_EQ(plans[i].outcome, Wgs84PlanOutcome::Transform) << plans[i].reason;
        EXPECT_EQ(plans[i].operation, plans[i % 2].operation);
        EXPECT_EQ(descriptions[i], descriptions[i % 2]);
    }
    EXPECT_NE(plans[0].operation, plans[1].operation);
}

}  // namespace
