#include "shp/ShapeTypes.h"

#include <gtest/gtest.h>
#include <shapefil.h>

using namespace shp;

namespace {

using shp::ShapeFamily;

TEST(ShapeTypes, EveryTypeHasOneFamilyAndItsAnswers) {
    const struct {
        int type;
        ShapeFamily family;
        bool z, parts, partless, plain, native;
    } cases[] = {
        {SHPT_NULL, ShapeFamily::None, false, false, false, false, true},
        {SHPT_POINT, ShapeFamily::Point, false, false, true, true, true},
        {SHPT_POINTZ, ShapeFamily::Point, true, false, true, false, true},
        {SHPT_POINTM, ShapeFamily::Point, false, false, true, false, true},
        {SHPT_MULTIPOINT, ShapeFamily::MultiPoint, false, false, true, false, true},
        {SHPT_MULTIPOINTZ, ShapeFamily::MultiPoint, true, false, true, false, true},
        {SHPT_MULTIPOINTM, ShapeFamily::MultiPoint, false, false, true, false, true},
        {SHPT_ARC, ShapeFamily::Line, false, true, false, true, true},
        {SHPT_ARCZ, ShapeFamily::Line, true, true, false, false, true},
        {SHPT_ARCM, ShapeFamily::Line, false, true, false, false, true},
        {SHPT_POLYGON, ShapeFamily::Polygon, false, true, false, true, true},
        {SHPT_POLYGONZ, ShapeFamily::Polygon, true, true, false, false, true},
        {SHPT_POLYGONM, ShapeFamily::Polygon, false, true, false, false, true},
        {SHPT_MULTIPATCH, ShapeFamily::MultiPatch, true, true, false, false, false},
        // Numbers the format does not define.
        {2, ShapeFamily::None, false, false, false, false, false},
        {-1, ShapeFamily::None, false, false, false, false, false},
        {99, ShapeFamily::None, false, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(shp::FamilyOf(c.type), c.family);
        EXPECT_EQ(shp::HasZ(c.type), c.z);
        EXPECT_EQ(shp::HasParts(c.type), c.parts);
        EXPECT_EQ(shp::HasPartlessVertices(c.type), c.partless);
        EXPECT_EQ(shp::IsPlainType(c.type), c.plain);
        EXPECT_EQ(shp::IsNativeType(c.type), c.native);
    }
}

}  // namespace
