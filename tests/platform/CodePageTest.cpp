#include "platform/CodePage.h"

#include <gtest/gtest.h>

namespace {

TEST(CodePage, AsciiPassesUnchangedWhateverTheCodePage) {
    std::string out;
    ASSERT_TRUE(NarrowToUtf8("<kml>126.978000,37.566500\n", "NO-SUCH-CHARSET", out));
    EXPECT_EQ(out, "<kml>126.978000,37.566500\n");
}

TEST(CodePage, ConvertsFromNamedCodePages) {
    struct Case {
        const char* codePage;
        std::string narrow;
        std::string utf8;
    };
    const Case cases[] = {
        {"ISO-8859-1", "caf\xE9", "caf\xC3\xA9"},
        {"EUC-KR", "\xB1\xBC\xB8\xB2", "\xEA\xB5\xB4\xEB\xA6\xBC"},  // 굴림
        {"UTF-8", "\xEA\xB5\xB4", "\xEA\xB5\xB4"},
    };
    for (const Case& c : cases) {
        std::string out;
        ASSERT_TRUE(NarrowToUtf8(c.narrow, c.codePage, out)) << c.codePage;
        EXPECT_EQ(out, c.utf8) << c.codePage;
    }
}

TEST(CodePage, InvalidTextOrUnknownCodePageFails) {
    std::string out;
    EXPECT_FALSE(NarrowToUtf8("\xFF\xFF", "EUC-KR", out));
    EXPECT_FALSE(NarrowToUtf8("caf\xE9", "NO-SUCH-CHARSET", out));
}

TEST(CodePage, UserCodePageIsKnown) {
    EXPECT_FALSE(NarrowCodePage().empty());
}

}  // namespace
