// A spilled record read back as written, and the heads of the pieces cut from it.

#include <gtest/gtest.h>
#include <shapefil.h>

#include <string>
#include <vector>

#include "regions/ShapeSpill.h"
#include "regions/SpillCodec.h"

namespace {

constexpr char kHead[] = "<Placemark>\r\n<styleUrl>#class2</styleUrl>\r\n";
// The count is 13 bytes for "<Placemark>" with its line break, 10 for "<styleUrl>" and 7 for
// "#class2".
constexpr std::uint32_t kStyleEnd = 30;  // just past "#class2"

TEST(SpillCodec, PieceIsReadBackAsWritten) {
    regions::SpilledShape shape;
    shape.index = 7;
    shape.shapeType = SHPT_POLYGONZ;
    shape.extruded = true;
    shape.height = 40;
    // Each start is an index into the shared coordinate arrays: vertices 0 to 3, 4 to 7, and 8 to
    // 9 as the last part, which runs to the end of the ten.
    const std::vector<int> starts{0, 4, 8};
    const std::vector<double> x{0, 1, 1, 0, 5, 6, 6, 5, 0, 1};
    const std::vector<double> y{0, 0, 1, 0, 5, 5, 6, 5, 0, 0};
    const std::vector<double> z(x.size(), 3);
    fullkml::ShapeArrays geometry;
    geometry.shapeType = shape.shapeType;
    // The geometry holds plain pointers into the vectors above, so they must stay alive and
    // unresized until the record is appended.
    geometry.partStarts = starts.data();
    geometry.partCount = 3;
    geometry.x = x.data();
    geometry.y = y.data();
    geometry.z = z.data();
    geometry.vertexCount = static_cast<int>(x.size());
    geometry.outlineFrom = 2;  // the last part is the outline
    std::string bytes;
    // The numbers 3, 5 and 6 are the cut's level, column and row, all different so that a swap
    // would show when they are read back.
    regions::AppendSpillRecord(shape, {kHead, kStyleEnd}, geometry, 3, 5, 6, bytes);

    regions::SpilledShape read;
    ASSERT_TRUE(regions::ParseSpilledShape(bytes, read));
    EXPECT_EQ(read.index, 7);
    EXPECT_EQ(read.shapeType, SHPT_POLYGONZ);
    EXPECT_EQ(read.head, kHead);
    EXPECT_EQ(read.styleEnd, kStyleEnd);
    EXPECT_TRUE(read.extruded);
    EXPECT_EQ(read.height, 40);
    EXPECT_EQ(read.cutLevel, 3);
    EXPECT_EQ(read.cutColumn, 5u);
    EXPECT_EQ(read.cutRow, 6u);
    EXPECT_EQ(read.partStarts, starts);
    EXPECT_EQ(read.outlineFrom, 2);
    EXPECT_EQ(read.x, x);
    EXPECT_EQ(read.y, y);
    EXPECT_EQ(read.z, z);

    // A style's end past its head, a record cut short or followed by more bytes.
    std::string pastHead;
    regions::CSpillWriter<std::string> writer(pastHead);
    // The head has 11 bytes, so a style end of 12 is the first value too many.
    writer.Record(1, SHPT_POINT, {"<Placemark>", 12});
    writer.End();
    for (const std::string& damaged :
         {pastHead, bytes.substr(0, bytes.size() - 1), bytes + "F", std::string()}) {
        // Exactly one record is expected: an empty string fails here, though the spill index
        // accepts an empty stream. The shape from the good parse is reused, so only the returned
        // value counts.
        EXPECT_FALSE(regions::ParseSpilledShape(damaged, read));
    }
}

TEST(SpillCodec, PolygonPiecesNameTheirStylesVariant) {
    struct Case {
        int shapeType;
        const char* head;
    };
    const Case cases[] = {
        {SHPT_POLYGON, "<Placemark>\r\n<styleUrl>#class2-piece</styleUrl>\r\n"},
        {SHPT_POLYGONZ, "<Placemark>\r\n<styleUrl>#class2-piece</styleUrl>\r\n"},
        {SHPT_ARC, kHead},
    };
    for (const Case& c : cases) {
        regions::SpilledShape shape;
        shape.shapeType = c.shapeType;
        shape.head = kHead;
        shape.styleEnd = kStyleEnd;
        // Polygons, with or without altitudes, get "-piece" inserted at the style's end, which
        // moves from 30 to 36. A line keeps its head and its 30.
        const regions::OwnedHead head = regions::PieceHead(shape);
        EXPECT_EQ(head.text, c.head) << c.shapeType;
        // The variant's id ends where the suffix does.
        EXPECT_EQ(head.text.substr(head.styleEnd, 11), "</styleUrl>") << c.shapeType;
    }
}

}  // namespace
