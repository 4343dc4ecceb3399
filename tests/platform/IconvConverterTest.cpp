#include "platform/IconvConverter.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace {

// Converts all of text, as the converter's users do, or returns nothing on a stop.
std::string ConvertAll(CIconvConverter& converter, std::string text) {
    char out[64];
    char* in = text.data();
    std::size_t inLeft = text.size();
    char* dst = out;
    std::size_t outLeft = sizeof out;
    if (!converter.Convert(&in, &inLeft, &dst, &outLeft)) {
        return {};
    }
    converter.Finish(&dst, &outLeft);
    return std::string(out, static_cast<std::size_t>(dst - out));
}

TEST(IconvConverter, OpensOnlyPairsIconvKnows) {
    EXPECT_TRUE(CIconvConverter("UTF-8", "CP949").IsOpen());
    EXPECT_TRUE(CIconvConverter::Knows("UTF-8", "ISO-2022-KR"));
    EXPECT_FALSE(CIconvConverter("UTF-8", "NO-SUCH-CODE-PAGE").IsOpen());
    EXPECT_FALSE(CIconvConverter::Knows("UTF-8", "NO-SUCH-CODE-PAGE"));
}

TEST(IconvConverter, ConvertsAndReportsAStopWithErrno) {
    CIconvConverter cp949("UTF-8", "CP949");
    EXPECT_EQ(ConvertAll(cp949, "\xC7\xD1\xB0\xA1"), "\xED\x95\x9C\xEA\xB0\x80");  // 한가

    char bad[] = "\xFF";
    char* in = bad;
    std::size_t inLeft = 1;
    char out[8];
    char* dst = out;
    std::size_t outLeft = sizeof out;
    cp949.Reset();
    EXPECT_FALSE(cp949.Convert(&in, &inLeft, &dst, &outLeft));
    EXPECT_TRUE(errno == EILSEQ || errno == EINVAL);
}

TEST(IconvConverter, FinishWritesTheShiftBackOfAStatefulCodePage) {
    CIconvConverter toIso2022("ISO-2022-KR", "UTF-8");
    // Hangul shifts out; Finish shifts back in (SI, 0x0F) at the end.
    const std::string text = ConvertAll(toIso2022, "\xED\x95\x9C");
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\x0F');
}

}  // namespace
