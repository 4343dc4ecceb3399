#include "kml/Color.h"

#include <array>

namespace kml {

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

// The bytes of text, two hexadecimal digits each; nothing when a digit is no hexadecimal one.
template <std::size_t N>
std::optional<std::array<std::uint8_t, N>> HexBytes(std::string_view text) {
    std::array<std::uint8_t, N> bytes{};
    for (std::size_t i = 0; i < N; ++i) {
        const int high = HexDigit(text[2 * i]);
        const int low = HexDigit(text[2 * i + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        bytes[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return bytes;
}

}  // namespace

std::optional<Color> ParseColor(std::string_view text, BareEightDigits bare) {
    const bool hash = !text.empty() && text.front() == '#';
    if (hash) {
        text.remove_prefix(1);
    }
    if (text.size() == 6) {
        const auto b = HexBytes<3>(text);
        return b ? std::optional<Color>(Color{{(*b)[0], (*b)[1], (*b)[2]}, 0xff}) : std::nullopt;
    }
    if (text.size() != 8 || (!hash && bare == BareEightDigits::Refused)) {
        return std::nullopt;
    }
    const auto b = HexBytes<4>(text);
    if (!b) {
        return std::nullopt;
    }
    if (hash) {
        return Color{{(*b)[0], (*b)[1], (*b)[2]}, (*b)[3]};
    }
    return Color{{(*b)[3], (*b)[2], (*b)[1]}, (*b)[0]};  // aabbggrr
}

bool SpellsAlpha(std::string_view text) {
    return text.size() == (!text.empty() && text.front() == '#' ? 9 : 8);
}

std::string_view ColorSpellings(BareEightDigits bare) {
    return bare == BareEightDigits::KmlOrder ? "#RRGGBB, #RRGGBBAA or KML's AABBGGRR"
                                             : "#RRGGBB, #RRGGBBAA or RRGGBB";
}

std::string KmlColorText(const Color& color) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const std::uint8_t byte : {color.alpha, color.rgb.blue, color.rgb.green, color.rgb.red}) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0xf];
    }
    return text;
}

}  // namespace kml
