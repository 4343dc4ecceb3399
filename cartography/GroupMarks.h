#pragma once
// The marks a styled document's formatters put before each placemark to say which folder it
// belongs to, so that the output can gather each folder's placemarks: a byte that XML text
// never holds, then the group's number in four bytes. They never reach the output.

#include <cstdint>
#include <string>
#include <string_view>

namespace cartography {

inline constexpr char kGroupMark = '\x01';
inline constexpr std::size_t kGroupMarkBytes = 5;
// The group of the document's footer, after every folder.
inline constexpr std::uint32_t kFooterGroup = 0xffffffffu;
// The group of what comes before the first mark: the header.
inline constexpr std::uint32_t kHeaderGroup = 0xfffffffeu;

inline void AppendGroupMark(std::uint32_t group, std::string& out) {
    out.push_back(kGroupMark);
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<char>((group >> shift) & 0xffu));
    }
}

// The group of the mark at text[at] (text[at] is kGroupMark, with four bytes after it).
inline std::uint32_t GroupOfMark(std::string_view text, std::size_t at) {
    std::uint32_t group = 0;
    for (int i = 0; i < 4; ++i) {
        group |= static_cast<std::uint32_t>(static_cast<unsigned char>(text[at + 1 + i]))
                 << (8 * i);
    }
    return group;
}

}  // namespace cartography
