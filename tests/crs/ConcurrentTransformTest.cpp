#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "crs/Wgs84Plan.h"
#include "tests/crs/PrjFixtures.h"

using namespace crs;

namespace {

std::vector<double> Ramp(double from, double step, std::size_t count) {
    std::vector<double> values(count);
    for (std::size_t i = 0; i < count; ++i) {
        values[i] = from + step * static_cast<double>(i);
    }
    return values;
}

// Workers take their transformers from the one operation of a file at the same time and
// transform at the same time; each must get what one thread alone gets.
TEST(ConcurrentWgs84Transform, WorkersTransformThroughTheirOwnTransformers) {
    testsupport::TempDir dir;
    // The datum shift: the longest pipeline of the Korean systems.
    Wgs84Plan plan = crstest::PlanFromPrj(dir, crstest::kPrjKorean1985ModifiedCentral);
    ASSERT_EQ(plan.outcome, Wgs84PlanOutcome::Transform) << plan.reason;
    constexpr std::size_t kPoints = 4000;
    const std::vector<double> x0 = Ramp(150000.0, 50.0, kPoints);
    const std::vector<double> y0 = Ramp(100000.0, 100.0, kPoints);

    std::vector<double> expectedX = x0, expectedY = y0;
    plan.operation->MakeTransformer()->Transform(expectedX.data(), expectedY.data(), nullptr,
                                                 kPoints);

    constexpr int kWorkers = 6;
    std::vector<std::vector<double>> xs(kWorkers, x0), ys(kWorkers, y0);
    std::vector<std::size_t> failed(kWorkers);
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
        workers.emplace_back([&, w] {
            auto transformer = plan.operation->MakeTransformer();
            for (std::size_t at = 0; at < kPoints; at += 500) {
                failed[w] +=
                    transformer->Transform(xs[w].data() + at, ys[w].data() + at, nullptr, 500);
            }
        });
    }
    for (std::thread& t : workers) {
        t.join();
    }
    for (int w = 0; w < kWorkers; ++w) {
        EXPECT_EQ(failed[w], 0u);
        EXPECT_EQ(xs[w], expectedX);
        EXPECT_EQ(ys[w], expectedY);
    }
}

}  // namespace
