#include "convert/Utf8Stream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/LineEnds.h"
#include "tests/support/TempDir.h"

namespace {

using testsupport::WithCrLf;

// Writes each text with WriteAscii (or WriteText where asked) and returns the file's bytes.
std::string Written(const std::vector<std::string>& texts, bool asText = false) {
    testsupport::TempDir dir;
    const std::string path = dir.File("out.txt");
    std::FILE* file = std::fopen(path.c_str(), "wb");
    {
        CUtf8Stream stream(file);
        for (const std::string& text : texts) {
            if (asText) {
                stream.WriteText(text);
            } else {
                EXPECT_TRUE(stream.WriteAscii(text));
            }
        }
        EXPECT_TRUE(stream.Flush());
    }
    std::fclose(file);
    return testsupport::ReadFileBytes(path);
}

TEST(Utf8Stream, LineFeedsBecomeCrLfAtEveryOffsetAndLength) {
    // Line feeds before, inside and after whole eight-byte words, runs of them, and text
    // longer than the buffer.
    std::vector<std::string> texts = {"",
                                      "\n",
                                      "\n\n\n",
                                      "abcdefg\n",
                                      "abcdefgh\n",
                                      "a\nbcdefghijklmnop",
                                      "0123456\n89abcdef\n",
                                      "126.978000,37.566500\n"};
    for (std::size_t length = 1; length <= 24; ++length) {
        for (std::size_t at = 0; at < length; ++at) {
            std::string text(length, 'x');
            text[at] = '\n';
            texts.push_back(text);
        }
    }
    std::string longText;
    while (longText.size() < 3 * CUtf8Stream::kBufferSize) {
        longText += "1.500000,-2.250000\n<tag>\n";
    }
    texts.push_back(longText);
    std::string all;
    for (const std::string& text : texts) {
        all += text;
    }
    EXPECT_EQ(Written(texts), WithCrLf(all));
    EXPECT_EQ(Written(texts, true), WithCrLf(all));
}

TEST(Utf8Stream, WriteAsciiRefusesAByteAboveAsciiAnywhereAndWritesNothingOfIt) {
    testsupport::TempDir dir;
    const std::string path = dir.File("out.txt");
    std::FILE* file = std::fopen(path.c_str(), "wb");
    {
        CUtf8Stream stream(file);
        for (std::size_t at = 0; at < 20; ++at) {
            std::string text(20, 'a');
            text[at] = '\xC3';
            EXPECT_FALSE(stream.WriteAscii(text)) << "at " << at;
        }
        std::string longText(2 * CUtf8Stream::kBufferSize, 'b');
        longText.back() = '\x80';
        EXPECT_FALSE(stream.WriteAscii(longText));
        stream.WriteText("caf\xC3\xA9\n");
        EXPECT_TRUE(stream.Flush());
    }
    std::fclose(file);
    EXPECT_EQ(testsupport::ReadFileBytes(path), "caf\xC3\xA9\r\n");
}

TEST(Utf8Stream, VerbatimBytesGoOutUnchangedAcrossBufferBoundaries) {
    std::string verbatim;
    while (verbatim.size() < 5 * CUtf8Stream::kBufferSize / 2) {
        verbatim += "126.978000,37.566500\r\n";
    }
    verbatim += "lone\n";  // not translated: verbatim text is already in its on-disk form
    testsupport::TempDir dir;
    const std::string path = dir.File("out.txt");
    std::FILE* file = std::fopen(path.c_str(), "wb");
    {
        CUtf8Stream stream(file);
        EXPECT_TRUE(stream.WriteAscii("a\n"));
        stream.WriteVerbatim(verbatim);
        stream.WriteVerbatim("");
        EXPECT_TRUE(stream.WriteAscii("b\n"));
        EXPECT_TRUE(stream.Flush());
    }
    std::fclose(file);
    EXPECT_EQ(testsupport::ReadFileBytes(path), "a\r\n" + verbatim + "b\r\n");
}

TEST(Utf8Stream, AFailedWriteIsRemembered) {
    std::FILE* full = std::fopen("/dev/full", "wb");
    ASSERT_NE(full, nullptr);
    CUtf8Stream stream(full);
    EXPECT_TRUE(stream.WriteAscii("text\n"));
    EXPECT_FALSE(stream.Flush());
    EXPECT_FALSE(stream.Good());
    std::fclose(full);
}

}  // namespace
