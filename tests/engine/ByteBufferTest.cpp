// A buffer that takes a large text's memory over must behave as if it had copied it.

#include "engine/ByteBuffer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Text(std::size_t bytes, char first) {
    std::string text(bytes, 'x');
    text.front() = first;
    text.back() = '!';
    return text;
}

TEST(ByteBuffer, TakingATextKeepsItsBytesForEveryLaterUse) {
    const std::string large = Text(std::size_t{3} << 20, 'a');
    for (const bool startEmpty : {true, false}) {
        SCOPED_TRACE(startEmpty ? "into an empty buffer" : "after other bytes");
        engine::CByteBuffer buffer;
        std::string expected = startEmpty ? "" : "head";
        buffer.Append(expected);
        std::string text = large;
        buffer.AppendTaking(text);
        expected += large;
        EXPECT_TRUE(text.empty());
        EXPECT_TRUE(buffer.View() == expected);

        // Growing past the taken text, swapping and moving keep the bytes; Release frees them.
        buffer.Append("tail");
        expected += "tail";
        EXPECT_TRUE(buffer.View() == expected);
        engine::CByteBuffer other;
        other.Swap(buffer);
        EXPECT_TRUE(buffer.Empty());
        engine::CByteBuffer moved(std::move(other));
        EXPECT_TRUE(moved.View() == expected);
        moved.Release();
        EXPECT_EQ(moved.Capacity(), 0u);
    }
    // A small text is copied, and the string left empty all the same.
    engine::CByteBuffer buffer;
    std::string small = "small";
    buffer.AppendTaking(small);
    EXPECT_EQ(buffer.View(), "small");
    EXPECT_TRUE(small.empty());
}

}  // namespace
