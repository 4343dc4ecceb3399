#include "encoding/XmlText.h"

#include <array>
#include <cstdint>

namespace encoding {

namespace {

// What becomes of each byte: 0 copied, 1 dropped, 2 escaped, 3 the start of a three-byte
// sequence that may be U+FFFE or U+FFFF.
constexpr std::array<std::uint8_t, 256> MakeByteClasses() {
    std::array<std::uint8_t, 256> classes{};
    for (int c = 0; c < 0x20; ++c) {
        classes[c] = 1;
    }
    for (const char c : {'\t', '\n', '\r', '&', '<', '>', '"', '\''}) {
        classes[static_cast<unsigned char>(c)] = 2;
    }
    classes[0xEF] = 3;
    return classes;
}

constexpr std::array<std::uint8_t, 256> kByteClasses = MakeByteClasses();

std::string_view Escaped(char c) {
    switch (c) {
        case '\t':
            return "&#9;";
        case '\n':
            return "&#10;";
        case '\r':
            return "&#13;";
        case '&':
            return "&amp;";
        case '<':
            return "&lt;";
        case '>':
            return "&gt;";
        case '"':
            return "&quot;";
        default:
            return "&apos;";
    }
}

bool IsNonCharacterFffeOrFfff(std::string_view text, std::size_t i) {
    return i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
           (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xBE;
}

}  // namespace

bool AppendXmlEscaped(std::string_view utf8, std::string& out) {
    bool dropped = false;
    std::size_t plainStart = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const std::uint8_t kind = kByteClasses[static_cast<unsigned char>(utf8[i])];
        if (kind == 0 || (kind == 3 && !IsNonCharacterFffeOrFfff(utf8, i))) {
            continue;
        }
        out.append(utf8.substr(plainStart, i - plainStart));
        if (kind == 2) {
            out.append(Escaped(utf8[i]));
        } else {
            dropped = true;
            i += kind == 3 ? 2 : 0;
        }
        plainStart = i + 1;
    }
    out.append(utf8.substr(plainStart));
    return dropped;
}

}  // namespace encoding
