#include "fullkml/FullDocument.h"

#include <gtest/gtest.h>
#include <shapefil.h>

#include <string>
#include <vector>

#include "tests/fullkml/FullDocumentFixture.h"
#include "tests/support/DbfFixtures.h"
#include "tests/support/LineEnds.h"
#include "tests/support/TempDir.h"

using namespace fullkml;

namespace {

using testsupport::DbfField;
using testsupport::WithCrLf;

const std::vector<DbfField> kFields = {
    {"NAME", 'C', 12, 0}, {"POP", 'N', 9, 0},   {"AREA", 'N', 12, 3},
    {"OPEN", 'L', 1, 0},  {"SINCE", 'D', 8, 0},
};

class FullDocumentTest : public ::testing::Test {
protected:
    void WriteRoads(const std::vector<testsupport::DbfRow>& rows) {
        fullkmltest::WriteShapes(m_shp, SHPT_ARC,
                                 {{{{1, 3}, {2, 4}, {}}}, {}, {{{5}, {6}, {}}, {{7}, {8}, {}}}});
        testsupport::WriteDbf(m_dir.File("roads.dbf"), kFields, rows);
    }

    testsupport::TempDir m_dir;
    std::string m_shp = m_dir.File("roads.shp");
};

TEST_F(FullDocumentTest, NamesAttributesAndGeometryInSchemaOrder) {
    WriteRoads({{"  Main St ", "1200", "3.5", "T", "20240131"},
                {"", "", "", "", ""},
                {"A<B & \"C\"", "-7", "0.125", "F", ""}});
    FullDocumentOptions options;
    options.attributes = true;
    options.nameField = 0;
    const fullkmltest::FullKml full = fullkmltest::WriteFullKml(m_shp, "UTF-8", options);
    EXPECT_EQ(full.kml, WithCrLf(R"(<?xml version="1.0" encoding="UTF-8"?>
<kml xmlns="http://www.opengis.net/kml/2.2">
<Document>
<name>roads</name>
<Style id="featureStyle"><LineStyle><color>ffffaa00</color><width>3</width></LineStyle><PolyStyle><color>7fffaa00</color></PolyStyle></Style>
<Schema name="roads" id="attributes">
<SimpleField type="string" name="NAME"/>
<SimpleField type="int" name="POP"/>
<SimpleField type="double" name="AREA"/>
<SimpleField type="bool" name="OPEN"/>
<SimpleField type="string" name="SINCE"/>
</Schema>
<Placemark>
<name>Main St</name>
<styleUrl>#featureStyle</styleUrl>
<ExtendedData><SchemaData schemaUrl="#attributes">
<SimpleData name="NAME">Main St</SimpleData>
<SimpleData name="POP">1200</SimpleData>
<SimpleData name="AREA">3.5</SimpleData>
<SimpleData name="OPEN">1</SimpleData>
<SimpleData name="SINCE">20240131</SimpleData>
</SchemaData></ExtendedData>
<LineString>
<tessellate>1</tessellate>
<coordinates>
1,2
3,4
</coordinates>
</LineString>
</Placemark>
<Placemark>
<styleUrl>#featureStyle</styleUrl>
</Placemark>
<Placemark>
<name>A&lt;B &amp; &quot;C&quot;</name>
<styleUrl>#featureStyle</styleUrl>
<ExtendedData><SchemaData schemaUrl="#attributes">
<SimpleData name="NAME">A&lt;B &amp; &quot;C&quot;</SimpleData>
<SimpleData name="POP">-7</SimpleData>
<SimpleData name="AREA">0.125</SimpleData>
<SimpleData name="OPEN">0</SimpleData>
</SchemaData></ExtendedData>
<MultiGeometry>
<LineString>
<tessellate>1</tessellate>
<coordinates>
5,6
</coordinates>
</LineString>
<LineString>
<tessellate>1</tessellate>
<coordinates>
7,8
</coordinates>
</LineString>
</MultiGeometry>
</Placemark>
</Document>
</kml>
)"));
    EXPECT_FALSE(full.notes.undecodable);
    EXPECT_FALSE(full.notes.forbiddenDropped);
}

TEST_F(FullDocumentTest, WithoutAttributesOrTableOnlyGeometryAndStyle) {
    fullkmltest::WriteShapes(m_shp, SHPT_POINT, {{{{1}, {2}, {}}}});
    FullDocumentOptions options;
    options.attributes = true;
    options.nameField = 0;
    const std::string kml = fullkmltest::WriteFullKml(m_shp, "UTF-8", options).kml;
    EXPECT_EQ(kml, WithCrLf(R"(<?xml version="1.0" encoding="UTF-8"?>
<kml xmlns="http://www.opengis.net/kml/2.2">
<Document>
<name>roads</name>
<Style id="featureStyle"><LineStyle><color>ffffaa00</color><width>3</width></LineStyle><PolyStyle><color>7fffaa00</color></PolyStyle></Style>
<Placemark>
<styleUrl>#featureStyle</styleUrl>
<Point>
<coordinates>
1,2
</coordinates>
</Point>
</Placemark>
</Document>
</kml>
)"));
}

TEST_F(FullDocumentTest, TableTextDecodedFromItsCodePageWithNotesForWhatDidNotSurvive) {
    // 서울 in CP949, then a lone lead byte, then a control character XML cannot carry.
    WriteRoads({{"\xBC\xAD\xBF\xEF", "1", "", "", ""},
                {"bad\xC7", "2", "", "", ""},
                {"bell\x07", "3", "", "", ""}});
    FullDocumentOptions options;
    options.nameField = 0;
    const fullkmltest::FullKml full = fullkmltest::WriteFullKml(m_shp, "CP949", options);
    EXPECT_NE(full.kml.find("<name>\xEC\x84\x9C\xEC\x9A\xB8</name>"), std::string::npos);
    EXPECT_NE(full.kml.find("<name>bad\xEF\xBF\xBD</name>"), std::string::npos);
    EXPECT_NE(full.kml.find("<name>bell</name>"), std::string::npos);
    EXPECT_TRUE(full.notes.undecodable);
    EXPECT_TRUE(full.notes.forbiddenDropped);
}

TEST_F(FullDocumentTest, StyleFromTheOptions) {
    fullkmltest::WriteShapes(m_shp, SHPT_POINT, {});
    FullDocumentOptions options;
    options.style = {{{0xff, 0, 0}, 0xff}, "3.5", {{0xff, 0, 0}, 0x40}};
    const std::string kml = fullkmltest::WriteFullKml(m_shp, "UTF-8", options).kml;
    EXPECT_NE(kml.find("<Style id=\"featureStyle\"><LineStyle><color>ff0000ff</color><width>3.5"
                       "</width></LineStyle><PolyStyle><color>400000ff</color></PolyStyle>"
                       "</Style>\r\n"),
              std::string::npos);
}

TEST(KmlStyleTest, WidthChecks) {
    for (const char* good : {"2", "0", "1.5", "10.25"}) {
        EXPECT_TRUE(IsKmlWidth(good)) << good;
    }
    for (const char* bad : {"", "-1", "1.", ".5", "1e3", "2px", "nan", "1.2.3"}) {
        EXPECT_FALSE(IsKmlWidth(bad)) << bad;
    }
}

TEST(DocumentNameTest, TheFileNameWithoutItsExtension) {
    EXPECT_EQ(DocumentNameForPath("/data/seoul roads.shp"), "seoul roads");
    EXPECT_EQ(DocumentNameForPath("rel/a.b.SHP"), "a.b");
    EXPECT_EQ(DocumentNameForPath("\xEC\x84\x9C.shp"), "\xEC\x84\x9C");
}

}  // namespace
