#pragma once
// The forms in which a header holds its shared styles: as they are, or each followed by its
// variant for the pieces of a cut polygon, and with the icons named from another folder.

#include <string>
#include <string_view>

namespace fullkml {

struct StyleForms {
    // Each Style followed by its variant for pieces: its id with kPieceStyleSuffix after it and
    // its fill's outline off, since a stroke around the fill would draw the edges the piece
    // was cut along.
    bool pieces = false;
    // Put before the archive entries ("files/...") that icons name, for a document in another
    // folder of the archive than the one of its icons.
    std::string iconFolder;
};

inline constexpr std::string_view kPieceStyleSuffix = "-piece";
// What the PolyStyle of a piece's variant holds after its colour.
inline constexpr std::string_view kNoOutline = "<outline>0</outline>";

}  // namespace fullkml
