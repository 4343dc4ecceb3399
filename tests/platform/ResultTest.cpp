/*
 * Checks a type that holds either a value or an error, the error being a Failure with a reason and
 * a number unless another type is named. Plain values and errors convert to it, and callers test
 * it before taking either side out.
 */
#include "platform/Result.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>

namespace {

using outcome::Failure;
using outcome::Result;
using outcome::Status;

Result<std::unique_ptr<int>> Made(bool ok) {
    if (!ok) {
        return Failure{"no room", ENOSPC};
    }
    return std::make_unique<int>(7);
}

enum class Refusal { TooBig, Empty };

TEST(ResultTest, HoldsTheValueOrTheFailureAndMovesEitherOut) {
    Result<std::unique_ptr<int>> made = Made(true);
    ASSERT_TRUE(made.Ok());
    // A unique_ptr cannot be copied, so this builds only while Value() on an expiring result hands
    // its content over by move.
    std::unique_ptr<int> value = std::move(made).Value();
    EXPECT_EQ(*value, 7);

    Result<std::unique_ptr<int>> refused = Made(false);
    ASSERT_FALSE(refused);
    const Failure failure = std::move(refused).Error();
    EXPECT_EQ(failure.reason, "no room");
    EXPECT_EQ(failure.error, ENOSPC);

    // A text is a value, never taken for the reason of a failure.
    const Result<std::string> text = std::string("read");
    ASSERT_TRUE(text);
    EXPECT_EQ(text.Value(), "read");
}

TEST(ResultTest, CarriesARoomsOwnOutcomeAsItsError) {
    const Result<std::string, Refusal> text = std::string("abc");
    EXPECT_EQ(text->size(), 3U);
    const Result<std::string, Refusal> empty = Refusal::Empty;
    ASSERT_FALSE(empty.Ok());
    EXPECT_EQ(empty.Error(), Refusal::Empty);
}

TEST(ResultTest, StatusIsSuccessByDefault) {
    const Status done;
    EXPECT_TRUE(done.Ok());
    const Status failed = Failure{"why"};
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.Error().reason, "why");
    // A Failure given only a reason has 0 as its error number.
    EXPECT_EQ(failed.Error().error, 0);
}

}  // namespace
