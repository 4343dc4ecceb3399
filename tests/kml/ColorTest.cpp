/*
 * Checks how colour text is parsed and written back. One table runs each spelling through both
 * parsing modes, which differ only for eight digits without a leading #: one mode reads them in
 * KML order, the other refuses them. The remaining checks cover whether a spelling carries alpha,
 * and the text written for KML.
 */
#include "kml/Color.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using kml::BareEightDigits;
using kml::Color;

TEST(Color, SpellingsTakenAndRefused) {
    const std::optional<Color> none;
    const Color red{{0xff, 0x00, 0x00}, 0xff};
    // Red, green and blue come first and alpha last, so this value is "#00aaff7f" with a # and
    // "7fffaa00" in KML order.
    const Color azureHalf{{0x00, 0xaa, 0xff}, 0x7f};
    const struct {
        const char* text;
        std::optional<Color> kml;      // as --line-color and --fill-color read it
        std::optional<Color> refused;  // as --color reads it
    } cases[] = {
        {"#ff0000", red, red},
        {"#FF0000", red, red},
        {"ff0000", red, red},
        {"#00aaff7f", azureHalf, azureHalf},
        {"#00AAFF7F", azureHalf, azureHalf},
        {"7fffaa00", azureHalf, none},  // KML's aabbggrr, never RRGGBBAA without its #
        {"ff0000ff", red, none},
        {"", none, none},
        {"#", none, none},
        {"#f00", none, none},
        {"#ff000", none, none},
        {"#ff00000", none, none},
        {"#ff0000ff0", none, none},
        {"##ff0000", none, none},
        {"#gg0000", none, none},
        {"#ff 000", none, none},
        {"0xff0000", none, none},
        {"red", none, none},
        {"ff0000ff ", none, none},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kml::ParseColor(c.text, BareEightDigits::KmlOrder), c.kml) << c.text;
        EXPECT_EQ(kml::ParseColor(c.text, BareEightDigits::Refused), c.refused) << c.text;
    }
    // Eight digits carry alpha in either order; six do not.
    EXPECT_TRUE(kml::SpellsAlpha("#00aaff7f"));
    EXPECT_TRUE(kml::SpellsAlpha("7fffaa00"));
    EXPECT_FALSE(kml::SpellsAlpha("#00aaff"));
    EXPECT_FALSE(kml::SpellsAlpha("00aaff"));
}

TEST(Color, KmlTextIsAlphaBlueGreenRedInLowerCase) {
    EXPECT_EQ(kml::KmlColorText({{0x00, 0xaa, 0xff}, 0x7f}), "7fffaa00");
    // A zero alpha must still be written as two digits, or the text would shrink to six and read
    // as RRGGBB.
    EXPECT_EQ(kml::KmlColorText({{0xC0, 0x50, 0x4D}, 0x00}), "004d50c0");
    // KML text parsed in KML order must come back unchanged, leading zeros included.
    for (const char* text : {"ffffaa00", "00000000", "80123456"}) {
        EXPECT_EQ(kml::KmlColorText(*kml::ParseColor(text, BareEightDigits::KmlOrder)), text);
    }
}

}  // namespace
