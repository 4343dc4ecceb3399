#pragma once
// Well-formedness checks for the documents the converter writes, by libxml2's parser.

#include <string_view>

namespace fuzzsupport {

// True when libxml2 reads text as one well-formed XML 1.0 document in UTF-8 (whatever its
// declaration says) without a single error. A document type declaration is refused: the
// converter writes none, and one could pull in entities from elsewhere.
bool IsWellFormedXml(std::string_view text);

// True when text is a well-formed document whose root is a kml element and whose last bytes
// are its end tag "</kml>", with or without one CR LF after it.
bool IsCompleteKml(std::string_view text);

}  // namespace fuzzsupport
