#pragma once
// The fixed text pieces of the KML document and its coordinate line, shared by every writer of
// that document so that they all write the same bytes. Pieces are narrow text with LF line
// ends, as they go to WriteUtf8; coordinate lines are formatted in their on-disk form.

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "kml/FixedDecimal.h"

namespace kml {

inline constexpr std::string_view kHeader =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n"
    "<Document>\n";
inline constexpr std::string_view kStyle =
    "<Style id=\"symbolLine\"><LineStyle><color>efffaa00</color><width>2</width></LineStyle>"
    "<PolyStyle><color>efffaa00</color></PolyStyle></Style>\n";
inline constexpr std::string_view kPlacemarkHead =
    "<Placemark>\n<styleUrl>#symbolLine</styleUrl>\n";
inline constexpr std::string_view kLineHead = "<LineString>\n";
inline constexpr std::string_view kCoordinatesHead = "<coordinates>\n";
inline constexpr std::string_view kCoordinatesTail = "</coordinates>\n";
inline constexpr std::string_view kLineTail = "</LineString>\n";
inline constexpr std::string_view kPlacemarkTail = "</Placemark>\n";
inline constexpr std::string_view kClosing = "</Document>\n</kml>";

// A piece in its on-disk form, as WriteUtf8 turns the ASCII pieces into it: CR before LF.
inline std::string OnDisk(std::string_view text) {
    std::string disk;
    for (const char c : text) {
        if (c == '\n') {
            disk += '\r';
        }
        disk += c;
    }
    return disk;
}

// x, a comma, y, CR and LF.
inline constexpr std::size_t kMaxCoordinateLine = 2 * kFixed6MaxChars + 3;

// Formatted with the line end as it goes to disk: the text is ASCII by construction, so it
// needs no scan and no translation on its way out. out must have room for kMaxCoordinateLine.
inline char* FormatCoordinateLine(double x, double y, char* out) {
    out = FormatFixed6(x, out);
    *out++ = ',';
    out = FormatFixed6(y, out);
    // NOLINTNEXTLINE(bugprone-not-null-terminated-result): a line end inside the text.
    std::memcpy(out, "\r\n", 2);
    return out + 2;
}

}  // namespace kml
