/*
 * Edits KML as text so that polygon pieces can use a second version of each Style. WithPieceStyles
 * adds the variants to a document header, and PieceHead points a placemark's styleUrl at one. Both
 * append the same suffix to the id, which is what makes the reference resolve.
 */
#include "regions/PieceStyles.h"

namespace regions {

namespace {

constexpr std::string_view kStyleOpen = "<Style id=\"";
constexpr std::string_view kStyleClose = "</Style>";
constexpr std::string_view kNoOutline = "<outline>0</outline>";

// The Style's text with its id and PolyStyle changed; where it has no PolyStyle, one goes
// where the schema's order of the substyles puts it.
std::string Variant(std::string_view style) {
    std::string variant(style);
    // The search starts just past the id's opening quote, so it finds the closing one: id="a"
    // becomes id="a-piece".
    const std::size_t idEnd = variant.find('"', kStyleOpen.size());
    variant.insert(idEnd, kPieceStyleSuffix);
    const std::size_t poly = variant.find("</PolyStyle>");
    if (poly != std::string::npos) {
        variant.insert(poly, kNoOutline);
        return variant;
    }
    // PolyStyle comes before BalloonStyle and ListStyle in the schema; with neither present it
    // goes last, just before the closing tag.
    std::size_t at = variant.find("<BalloonStyle>");
    if (at == std::string::npos) {
        at = variant.find("<ListStyle>");
    }
    if (at == std::string::npos) {
        at = variant.rfind(kStyleClose);
    }
    variant.insert(at, std::string("<PolyStyle>").append(kNoOutline).append("</PolyStyle>"));
    return variant;
}

}  // namespace

std::string PieceHead(std::string_view head) {
    constexpr std::string_view kOpen = "<styleUrl>#";
    std::string out(head);
    const std::size_t placemark = out.find("<Placemark>");
    // Searched from the Placemark on, so that a styleUrl in text before it is left alone. The #
    // limits the match to styles of the same document.
    const std::size_t at = out.find(kOpen, placemark == std::string::npos ? 0 : placemark);
    const std::size_t close = at == std::string::npos ? at : out.find("</styleUrl>", at);
    if (close != std::string::npos) {
        out.insert(close, kPieceStyleSuffix);
    }
    return out;
}

std::string WithPieceStyles(std::string_view header) {
    std::string out;
    std::size_t from = 0;
    for (std::size_t at = header.find(kStyleOpen); at != std::string_view::npos;
         at = header.find(kStyleOpen, from)) {
        const std::size_t close = header.find(kStyleClose, at);
        if (close == std::string_view::npos) {
            // A Style that is never closed gets no variant; the append after the loop copies it
            // unchanged.
            break;
        }
        const std::size_t end = close + kStyleClose.size();
        out.append(header.substr(from, end - from));
        out.append(Variant(header.substr(at, end - at)));
        // The scan resumes in the source after this Style, so a variant is never itself given a
        // variant.
        from = end;
    }
    out.append(header.substr(from));
    return out;
}

}  // namespace regions
