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
    };
    for (const char* text : cases) {
        EXPECT_FALSE(IsWellFormedXml(text)) << text;
    }
}

TEST(XmlCheck, CompleteKmlNeedsAKmlRootEndingTheFile) {
    EXPECT_FALSE(IsCompleteKml("<kml></kml>\r\n"));
    EXPECT_FALSE(IsCompleteKml("<doc><kml></kml>"));
    EXPECT_TRUE(IsCompleteKml("<kml></kml>"));
}

}  // namespace
