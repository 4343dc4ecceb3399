#pragma once
// The one style every placemark of a full document refers to: line colour and width, and the
// fill of areas, in KML's notation (colours as aabbggrr).

#include <string>
#include <string_view>

namespace fullkml {

struct KmlStyle {
    // Opaque azure lines, three pixels wide (Marble draws no line of width two, as the README
    // tells), and the same colour half transparent for areas, so that the map shows through.
    std::string lineColor = "ffffaa00";
    std::string lineWidth = "3";
    std::string fillColor = "7fffaa00";
};

inline constexpr std::string_view kStyleUrl = "#featureStyle";

// Eight hexadecimal digits, alpha first: "7fffaa00".
bool IsKmlColor(std::string_view text);
// A plain decimal number of pixels, not negative: "2", "1.5".
bool IsKmlWidth(std::string_view text);

// Appends the Style element with its line end. The style's texts must pass the checks above.
void AppendStyle(const KmlStyle& style, std::string& out);

}  // namespace fullkml
