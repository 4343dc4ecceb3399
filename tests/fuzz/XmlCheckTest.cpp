#include "fuzz/XmlCheck.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using fuzzsupport::IsCompleteKml;
using fuzzsupport::IsWellFormedXml;

const std::string kDocument =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\r\n<Document>\r\n"
    "<Style id=\"symbolLine\"><LineStyle><color>efffaa00</color></LineStyle></Style>\r\n"
    "<Placemark>\r\n<coordinates>\r\n1.000000,-nan\r\n</coordinates>\r\n</Placemark>\r\n"
    "</Document>\r\n</kml>";

TEST(XmlCheck, AcceptsAWholeDocument) {
    EXPECT_TRUE(IsWellFormedXml(kDocument));
    EXPECT_TRUE(IsCompleteKml(kDocument));
    EXPECT_TRUE(IsWellFormedXml("<a x='1' y=\"&amp;&#38;&#x26;\"><b/><!-- c --><![CDATA[<]]></a>"));
    EXPECT_TRUE(IsWellFormedXml("<a>\xc3\xa9</a>\n"));
}

TEST(XmlCheck, RefusesEveryCutOfTheDocument) {
    for (std::size_t length = 0; length < kDocument.size(); ++length) {
        EXPECT_FALSE(IsCompleteKml(kDocument.substr(0, length))) << length;
    }
}

TEST(XmlCheck, RefusesMalformedDocuments) {
    const char* const cases[] = {
        "",
        "<a>",
        "<a></b>",
        "<a><b></a></b>",
        "<a></a><a></a>",
        "<a></a>text",
        "text<a></a>",
        "<a x=1></a>",
        "<a x=\"1></a>",
        "<a x=\"1\" x=\"2\"></a>",
        "<a x=\"<\"></a>",
        "<a>&bogus;</a>",
        "<a>& </a>",
        "<a>]]></a>",
        "<a>\x01</a>",
        "<a>\xff</a>",
        "<a>\xc3</a>",
        "<a><!-- -- --></a>",
        "<!DOCTYPE a><a></a>",
        "<1a></1a>",
        "<a></a><?xml version=\"1.0\"?>",
        // What XML 1.0 does not allow even when the bytes decode: surrogates, overlong forms,
        // the non-characters U+FFFE and U+FFFF, and references to characters it forbids.
        "<a>\xed\xa0\x80</a>",
        "<a>\xed\xbf\xbf</a>",
        "<a>\xc0\xaf</a>",
        "<a>\xe0\x80\xaf</a>",
        "<a>\xf0\x80\x80\xaf</a>",
        "<a>\xf4\x90\x80\x80</a>",
        "<a>\xef\xbf\xbe</a>",
        "<a>\xef\xbf\xbf</a>",
        "<a>&#0;</a>",
        "<a>&#x110000;</a>",
        "<a>&#xD800;</a>",
        "<a>&#1;</a>",
        "<a x=\"&#0;\"></a>",
    };
    for (const char* text : cases) {
        EXPECT_FALSE(IsWellFormedXml(text)) << text;
    }
}

TEST(XmlCheck, CompleteKmlNeedsAKmlRootEndingTheFile) {
    // The native document ends its last line as every other, with CR LF.
    EXPECT_TRUE(IsCompleteKml("<kml></kml>\r\n"));
    EXPECT_FALSE(IsCompleteKml("<kml></kml>\r\n\r\n"));
    EXPECT_FALSE(IsCompleteKml("<kml></kml> "));
    EXPECT_FALSE(IsCompleteKml("<doc><kml></kml>"));
    EXPECT_TRUE(IsCompleteKml("<kml></kml>"));
}

}  // namespace
