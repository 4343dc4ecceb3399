#pragma once
// The default style: the one every placemark of a full document refers to, and the look a
// map keeps of it (its colour, its line width and the opacity of its areas).

#include <cstdint>
#include <string>
#include <string_view>

#include "kml/Color.h"

namespace fullkml {

// Azure, opaque for lines and half transparent for areas, so that the map shows through.
// Lines are three pixels wide: Marble draws no line of width two, as the README tells.
inline constexpr kml::Rgb kDefaultColor{0x00, 0xaa, 0xff};
inline constexpr char kDefaultLineWidth[] = "3";
inline constexpr double kDefaultOpacity = 0.5;
// The default style's areas at that opacity: its alpha rounded down (7f), as the style has
// always been written; the map's styles round it to the nearest (80).
inline constexpr std::uint8_t kDefaultFillAlpha = static_cast<std::uint8_t>(kDefaultOpacity * 255);

struct KmlStyle {
    kml::Color lineColor{kDefaultColor, 0xff};
    std::string lineWidth = kDefaultLineWidth;
    kml::Color fillColor{kDefaultColor, kDefaultFillAlpha};
};

inline constexpr std::string_view kStyleUrl = "#featureStyle";

// A plain decimal number of pixels, not negative: "2", "1.5".
bool IsKmlWidth(std::string_view text);

// Appends the Style element with its line end. The width must pass the check above.
void AppendStyle(const KmlStyle& style, std::string& out);

}  // namespace fullkml
