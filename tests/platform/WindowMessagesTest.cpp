#include "platform/WindowMessages.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

class Recorder : public IMessageTarget {
public:
    bool Post(UINT message, WPARAM wParam, LPARAM lParam) noexcept override {
        messages.push_back(MSG{this, message, wParam, lParam});
        return true;
    }
    std::vector<MSG> messages;
};

void DrainThreadQueue() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
}

TEST(WindowMessages, TargetReceivesWhatIsPosted) {
    Recorder recorder;
    ASSERT_TRUE(PostMessageA(&recorder, WM_USER + 1, 7, -3));
    ASSERT_EQ(recorder.messages.size(), 1u);
    EXPECT_EQ(recorder.messages[0].message, WM_USER + 1);
    EXPECT_EQ(recorder.messages[0].wParam, 7u);
    EXPECT_EQ(recorder.messages[0].lParam, -3);
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
}

TEST(WindowMessages, NullWindowQueuesOnCallingThreadInOrder) {
    DrainThreadQueue();
    PostMessageA(nullptr, 2025, 5, 1);
    PostMessageA(nullptr, 2026, 10, 2);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 2026, 2026, PM_NOREMOVE));
    EXPECT_EQ(msg.wParam, 10u);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, 2025u);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, 2026u);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST(WindowMessages, ThreadQueuesAreSeparate) {
    DrainThreadQueue();
    std::thread other([] { PostMessageA(nullptr, 2025, 1, 0); });
    other.join();
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
}

TEST(WindowMessages, FullThreadQueueRefusesFurtherPosts) {
    DrainThreadQueue();
    for (std::size_t i = 0; i < kThreadQueueLimit; ++i) {
        ASSERT_TRUE(PostMessageA(nullptr, 2025, i, 0));
    }
    EXPECT_FALSE(PostMessageA(nullptr, 2025, 0, 0));
    DrainThreadQueue();
    EXPECT_TRUE(PostMessageA(nullptr, 2025, 0, 0));
    DrainThreadQueue();
}

}  // namespace
