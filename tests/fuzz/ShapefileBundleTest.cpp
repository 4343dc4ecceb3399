#include "fuzz/ShapefileBundle.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using fuzzsupport::SplitShapefileBundle;

fuzzsupport::ShapefileBundle Split(const std::string& bytes) {
    return SplitShapefileBundle(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

std::string Sizes(std::uint32_t shp, std::uint32_t shx, std::uint32_t dbf) {
    std::string header;
    for (std::uint32_t size : {shp, shx, dbf}) {
        for (int shift = 0; shift < 32; shift += 8) {
            header += static_cast<char>((size >> shift) & 0xFF);
        }
    }
    return header;
}

TEST(ShapefileBundle, SplitsByTheDeclaredSizes) {
    const auto bundle = Split(Sizes(2, 3, 1) + "aabbbcTRAILING");
    EXPECT_EQ(bundle.shp, "aa");
    EXPECT_EQ(bundle.shx, "bbb");
    EXPECT_EQ(bundle.dbf, "c");
}

TEST(ShapefileBundle, TopBitMarksAbsentFilesAndSizesAreCutToTheInput) {
    const auto absent = Split(Sizes(0x80000001u, 0x80000000u, 0xFFFFFFFFu) + "abc");
    EXPECT_EQ(absent.shp, "a");
    EXPECT_FALSE(absent.shx.has_value());
    EXPECT_FALSE(absent.dbf.has_value());

    const auto cut = Split(Sizes(2, 100, 5) + "aabb");
    EXPECT_EQ(cut.shp, "aa");
    EXPECT_EQ(cut.shx, "bb");
    EXPECT_EQ(cut.dbf, "");

    const auto tiny = Split("short");
    EXPECT_EQ(tiny.shp, "short");
    EXPECT_FALSE(tiny.shx.has_value());
}

}  // namespace
