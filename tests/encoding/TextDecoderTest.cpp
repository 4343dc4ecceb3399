#include "encoding/TextDecoder.h"

#include <gtest/gtest.h>

#include <string>

#include "encoding/Utf8.h"

using namespace encoding;

namespace {

struct Decoded {
    std::string text;
    bool clean;
};

Decoded Decode(const std::string& codePage, const std::string& bytes) {
    CTextDecoder decoder(codePage);
    Decoded decoded{"[", false};
    decoded.clean = decoder.Append(bytes, decoded.text);
    return decoded;
}

const std::string kFffd = "\xEF\xBF\xBD";

TEST(TextDecoderTest, DecodesEachKindOfCodePage) {
    struct Case {
        const char* codePage;
        std::string bytes;
        std::string utf8;
        bool clean;
    };
    for (const Case& c : {
             Case{"UTF-8", "plain", "plain", true},
             Case{"CP949", "plain", "plain", true},
             Case{"UTF-8", "\xED\x95\x9C", "\xED\x95\x9C", true},
             Case{"CP949", "\xC7\xD1\xB1\xB9", "\xED\x95\x9C\xEA\xB5\xAD", true},  // 한국
             Case{"CP949", "\x8C\x63", "\xEB\x98\xA0", true},                      // 똠
             Case{"CP1252", "caf\xE9 \x80", "caf\xC3\xA9 \xE2\x82\xAC", true},
             // A lead byte without its trail, in the middle and at the end.
             Case{"CP949", "a\xC7!b", "a" + kFffd + "!b", false},
             Case{"CP949", "\xC7\xD1\xC7", "\xED\x95\x9C" + kFffd, false},
             // Overlong form, surrogate, stray continuation byte, truncated sequence.
             Case{"UTF-8", "\xC0\xAF", kFffd + kFffd, false},
             Case{"UTF-8", "x\xED\xA0\x80y",
                  std::string("x").append(kFffd).append(kFffd).append(kFffd).append("y"), false},
             Case{"UTF-8",
                  "\x80"
                  "ok",
                  kFffd + "ok", false},
             Case{"UTF-8", "ok\xE2\x82", "ok" + kFffd, false},
             // 7-bit code pages, whose escapes and shifts are ASCII bytes: 서울특별시.
             Case{"ISO-2022-KR", "\x1b$)C\x0e<-?oF/:0=C\x0f",
                  "\xEC\x84\x9C\xEC\x9A\xB8\xED\x8A\xB9\xEB\xB3\x84\xEC\x8B\x9C", true},
             Case{"UTF-7", "+wRzGuNK5vMTC3A-",
                  "\xEC\x84\x9C\xEC\x9A\xB8\xED\x8A\xB9\xEB\xB3\x84\xEC\x8B\x9C", true},
             Case{"UTF-7", "a+-b", "a+b", true},
             Case{"ISO-2022-KR", "plain", "plain", true},
             // A code page no converter knows still gives well-formed text.
             Case{"NO-SUCH-CODE-PAGE", "a\xE9", "a" + kFffd, false},
         }) {
        const Decoded decoded = Decode(c.codePage, c.bytes);
        EXPECT_EQ(decoded.text, "[" + c.utf8) << c.codePage << " " << c.utf8;
        EXPECT_EQ(decoded.clean, c.clean) << c.codePage << " " << c.utf8;
        EXPECT_TRUE(IsValidUtf8(decoded.text)) << c.codePage << " " << c.utf8;
    }
}

TEST(TextDecoderTest, AFailedValueDoesNotSpoilTheNext) {
    CTextDecoder decoder("CP949");
    std::string out;
    EXPECT_FALSE(decoder.Append("\xC7", out));
    EXPECT_TRUE(decoder.Append("\xC7\xD1", out));
    EXPECT_EQ(out, kFffd + "\xED\x95\x9C");
}

TEST(TextDecoderTest, LongValuesDecodeWhole) {
    std::string bytes;
    std::string expected;
    for (int i = 0; i < 3000; ++i) {
        bytes += "\xC7\xD1";
        expected += "\xED\x95\x9C";
    }
    const Decoded decoded = Decode("CP949", bytes);
    EXPECT_TRUE(decoded.clean);
    EXPECT_EQ(decoded.text, "[" + expected);
}

}  // namespace
