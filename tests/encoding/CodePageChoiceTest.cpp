#include "encoding/CodePageChoice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "encoding/CodePageNames.h"
#include "encoding/TextDetector.h"

using namespace encoding;

namespace {

// Text of the three kinds the detector tells apart.
const std::string kKoreanCp949 = "\xC7\xD1\xB1\xB9";         // 한국
const std::string kKoreanUtf8 = "\xED\x95\x9C\xEA\xB5\xAD";  // 한국
const std::string kCafe1252 = "caf\xE9";

DetectedText Detect(const std::vector<std::string>& values) {
    CTextDetector detector;
    for (const std::string& value : values) {
        detector.Add(value);
    }
    return detector.Result();
}

TEST(CodePageNamesTest, NamesFromCpgFilesAndTheOption) {
    struct Case {
        const char* name;
        const char* iconvName;  // null: no code page
        bool superset;
    };
    for (const Case& c : {
             Case{"UTF-8", "UTF-8", false},
             Case{"utf8", "UTF-8", false},
             Case{"65001", "UTF-8", false},
             Case{"949", "CP949", false},
             Case{"cp949", "CP949", false},
             Case{"UHC", "CP949", false},
             Case{"EUC-KR", "CP949", true},
             Case{"euc-kr", "CP949", true},
             Case{"1252", "CP1252", false},
             Case{"ANSI 1252", "CP1252", false},
             Case{" 1252\r\n", "CP1252", false},
             Case{"8859-1", "ISO-8859-1", false},
             Case{"88595", "ISO-8859-5", false},
             Case{"SHIFT_JIS", "SHIFT_JIS", false},
             Case{"936", "CP936", false},
             Case{"no-such-code-page", nullptr, false},
             Case{"", nullptr, false},
             Case{"UTF-8//IGNORE", nullptr, false},
         }) {
        const std::optional<CodePageName> name = CodePageFromName(c.name);
        ASSERT_EQ(name.has_value(), c.iconvName != nullptr) << c.name;
        if (name) {
            EXPECT_EQ(name->iconvName, c.iconvName) << c.name;
            EXPECT_EQ(name->readAsSuperset, c.superset) << c.name;
        }
    }
}

TEST(CodePageNamesTest, LanguageDriverBytes) {
    struct Case {
        unsigned char driver;
        const char* codePage;  // null: the byte tells nothing
    };
    for (const Case& c : {
             Case{0x4E, "CP949"},  Case{0x79, "CP949"},  Case{0x4D, "CP936"},  Case{0x7A, "CP936"},
             Case{0x4F, "CP950"},  Case{0x78, "CP950"},  Case{0x13, "CP932"},  Case{0x7B, "CP932"},
             Case{0x01, "CP437"},  Case{0x02, "CP850"},  Case{0x03, "CP1252"}, Case{0x58, "CP1252"},
             Case{0xC8, "CP1250"}, Case{0xC9, "CP1251"}, Case{0xCA, "CP1254"}, Case{0xCB, "CP1253"},
             Case{0xCC, "CP1257"}, Case{0x00, nullptr},  Case{0x57, nullptr},  Case{0x26, nullptr},
         }) {
        const std::optional<std::string> codePage = CodePageFromLanguageDriver(c.driver);
        ASSERT_EQ(codePage.has_value(), c.codePage != nullptr) << int{c.driver};
        if (codePage) {
            EXPECT_EQ(*codePage, c.codePage) << int{c.driver};
            EXPECT_TRUE(IconvKnows(*codePage)) << *codePage;
        }
    }
}

TEST(TextDetectorTest, TellsUtf8Cp949AndWindows1252Apart) {
    EXPECT_EQ(Detect({}), DetectedText::utf8);
    EXPECT_EQ(Detect({"plain", "ascii"}), DetectedText::utf8);
    EXPECT_EQ(Detect({"Seoul", kKoreanUtf8, "caf\xC3\xA9"}), DetectedText::utf8);
    EXPECT_EQ(Detect({"Seoul", kKoreanCp949}), DetectedText::cp949);
    // 똠 is CP949 only: strict EUC-KR has no such syllable.
    EXPECT_EQ(Detect({"\x8C\x63"}), DetectedText::cp949);
    EXPECT_EQ(Detect({kCafe1252}), DetectedText::windows1252);
    // One value that is not CP949 rules CP949 out, however much Hangul the others hold.
    EXPECT_EQ(Detect({kKoreanCp949, kCafe1252}), DetectedText::windows1252);
    // Bytes that happen to decode as CP949 but give no Hangul are Windows-1252 text.
    EXPECT_EQ(Detect({"\xF5\xA1"}), DetectedText::windows1252);  // a Hanja in CP949
}

TEST(TextDetectorTest, IsDecidedOnceNeitherUtf8NorCp949CanHold) {
    CTextDetector detector;
    detector.Add(kKoreanCp949);
    EXPECT_FALSE(detector.IsDecided());
    detector.Add(kCafe1252);
    EXPECT_TRUE(detector.IsDecided());
    detector.Add(kKoreanUtf8);
    EXPECT_EQ(detector.Result(), DetectedText::windows1252);
}

CodePageEvidence Evidence(std::optional<std::string> option, std::optional<std::string> cpg,
                          unsigned char driver) {
    return {std::move(option), std::move(cpg), "roads.cpg", "roads.dbf", driver};
}

TEST(CodePageChoiceTest, EachSourceInItsOrder) {
    struct Case {
        CodePageEvidence evidence;
        DetectedText detected;
        const char* codePage;
        CodePageSource source;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {Evidence("EUC-KR", "UTF-8", 0x03), DetectedText::utf8, "CP949", CodePageSource::option,
         "table text read as CP949 (--encoding EUC-KR, read as its superset CP949)"},
        {Evidence(std::nullopt, "UTF-8", 0x4E), DetectedText::cp949, "UTF-8",
         CodePageSource::cpgFile, "table text read as UTF-8 (roads.cpg says \"UTF-8\")"},
        {Evidence(std::nullopt, "EUC-KR", 0), DetectedText::utf8, "CP949", CodePageSource::cpgFile,
         "table text read as CP949 (roads.cpg says \"EUC-KR\", read as its superset CP949)"},
        {Evidence(std::nullopt, "gibberish", 0x4E), DetectedText::utf8, "CP949",
         CodePageSource::languageDriver,
         "table text read as CP949 (roads.cpg names no known code page; language driver 0x4E "
         "of roads.dbf)"},
        {Evidence(std::nullopt, std::nullopt, 0x03), DetectedText::utf8, "CP1252",
         CodePageSource::languageDriver,
         "table text read as CP1252 (language driver 0x03 of roads.dbf)"},
        {Evidence(std::nullopt, std::nullopt, 0), DetectedText::utf8, "UTF-8",
         CodePageSource::detected,
         "table text read as UTF-8 (roads.dbf declares no code page; every value is valid "
         "UTF-8)"},
        {Evidence(std::nullopt, std::nullopt, 0x57), DetectedText::cp949, "CP949",
         CodePageSource::detected,
         "table text read as CP949 (roads.dbf declares only \"current ANSI\" (language driver "
         "0x57); every value decodes as CP949 and Hangul appears)"},
        {Evidence(std::nullopt, std::nullopt, 0x26), DetectedText::windows1252, "CP1252",
         CodePageSource::detected,
         "table text read as CP1252 (roads.dbf's language driver 0x26 names no code page known "
         "here; the text is neither UTF-8 nor Korean CP949, Windows-1252 is assumed)"},
    };
    for (const Case& c : cases) {
        bool asked = false;
        const CodePageChoice choice = ChooseCodePage(c.evidence, [&] {
            asked = true;
            return c.detected;
        });
        EXPECT_EQ(choice.codePage, c.codePage) << c.reason;
        EXPECT_EQ(choice.source, c.source) << c.reason;
        EXPECT_EQ(choice.reason, c.reason);
        // The table's text is read for the guess only when nothing declares a code page.
        EXPECT_EQ(asked, c.source == CodePageSource::detected) << c.reason;
    }
}

}  // namespace
