#pragma once
// The styles of a polygon's pieces: each Style's look with the fill's outline off, since a
// stroke around the fill would draw the cell edges the piece was cut along; the piece's own
// outline lines draw the shape's edge where it really is.

#include <string>
#include <string_view>

namespace regions {

// The id of a Style's variant for pieces is the Style's id with this after it.
inline constexpr std::string_view kPieceStyleSuffix = "-piece";

// A placemark head whose styleUrl names a Style of its own document, turned to the variant.
std::string PieceHead(std::string_view head);

// A document header with each of its Styles followed by the Style's variant for pieces.
std::string WithPieceStyles(std::string_view header);

}  // namespace regions
