#include "encoding/Utf8.h"

namespace encoding {

namespace {

// The length of the well-formed sequence at the start of text, or 0 when it is ill-formed;
// bad is then the length of its maximal ill-formed subpart (at least 1).
std::size_t SequenceLength(std::string_view text, std::size_t& bad) noexcept {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    bad = 1;
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead < 0x80) {
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (i >= text.size() || byte(i) < low || byte(i) > high) {
            bad = i;
            return 0;
        }
        low = 0x80;
        high = 0xBF;
    }
    return length;
}

// The position of the first ill-formed sequence at or after from (npos when there is none),
// with the length of its maximal ill-formed subpart in bad.
std::size_t FindIllFormed(std::string_view text, std::size_t from, std::size_t& bad) noexcept {
    std::size_t i = from;
    while (i < text.size()) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        const std::size_t length = SequenceLength(text.substr(i), bad);
        if (length == 0) {
            return i;
        }
        i += length;
    }
    return std::string_view::npos;
}

}  // namespace

bool IsValidUtf8(std::string_view text) noexcept {
    std::size_t bad = 0;
    return FindIllFormed(text, 0, bad) == std::string_view::npos;
}

bool AppendRepairedUtf8(std::string_view text, std::string& out) {
    bool clean = true;
    std::size_t from = 0;
    std::size_t bad = 0;
    for (std::size_t at; (at = FindIllFormed(text, from, bad)) != std::string_view::npos;) {
        out.append(text.substr(from, at - from));
        out.append(kReplacementCharacter);
        clean = false;
        from = at + bad;
    }
    out.append(text.substr(from));
    return clean;
}

}  // namespace encoding
