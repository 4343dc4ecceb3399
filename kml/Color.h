#pragma once
// A colour as users write it (#RRGGBB, #RRGGBBAA) and as KML writes it (aabbggrr): the one
// reading of every colour option, and the text of a colour in a Style.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kml {

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;

    bool operator==(const Rgb&) const = default;
};

struct Color {
    Rgb rgb;
    std::uint8_t alpha = 0xff;  // ff opaque, 00 transparent

    bool operator==(const Color&) const = default;
};

// What eight hexadecimal digits without a # are: KML's own aabbggrr, where an option has always
// taken that, or no colour, where they could be taken for RRGGBBAA with its # left out.
enum class BareEightDigits { KmlOrder, Refused };

// "#RRGGBB" (opaque), "#RRGGBBAA", the six digits without the #, and the eight as bare says,
// in either case; nothing for any other text.
std::optional<Color> ParseColor(std::string_view text, BareEightDigits bare);

// True when text, a colour ParseColor takes, spells its alpha out (eight digits).
bool SpellsAlpha(std::string_view text);

// The spellings ParseColor takes, as a usage error names them.
std::string_view ColorSpellings(BareEightDigits bare);

// The colour as KML's color element holds it: "aabbggrr" in lower case.
std::string KmlColorText(const Color& color);

}  // namespace kml
