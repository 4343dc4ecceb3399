#include "encoding/XmlText.h"

#include <gtest/gtest.h>

#include <string>

using namespace encoding;

namespace {

TEST(XmlTextTest, EscapesMarkupAndDropsWhatXmlForbids) {
    struct Case {
        std::string utf8;
        std::string xml;
        bool dropped;
    };
    for (const Case& c : {
             Case{"", "", false},
             Case{"plain text", "plain text", false},
             Case{"a<b & c>d", "a&lt;b &amp; c&gt;d", false},
             Case{"say \"hi\" 'there'", "say &quot;hi&quot; &apos;there&apos;", false},
             Case{"tab\tline\nreturn\r", "tab&#9;line&#10;return&#13;", false},
             Case{std::string("nul\0here", 8), "nulhere", true},
             Case{"bell\x07 esc\x1B", "bell esc", true},
             Case{"\xEF\xBF\xBE"
                  "non\xEF\xBF\xBF"
                  "chars",
                  "nonchars", true},
             // Kept: other characters of the EF lead byte, U+FFFD among them, C1 controls, DEL.
             Case{"\xEF\xBF\xBD\xEF\xBC\xA1\xC2\x85\x7F", "\xEF\xBF\xBD\xEF\xBC\xA1\xC2\x85\x7F",
                  false},
             Case{"\xED\x95\x9C & \xEA\xB5\xAD", "\xED\x95\x9C &amp; \xEA\xB5\xAD", false},
         }) {
        std::string out = "<";
        EXPECT_EQ(AppendXmlEscaped(c.utf8, out), c.dropped) << c.xml;
        EXPECT_EQ(out, "<" + c.xml);
    }
}

}  // namespace
