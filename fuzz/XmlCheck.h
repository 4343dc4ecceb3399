#pragma once
// A small well-formedness check for the documents the converter writes.

#include <string_view>

namespace fuzzsupport {

// True when text is one well-formed XML 1.0 document in UTF-8: an optional declaration,
// one root element with properly nested and matched tags, quoted attributes, known
// entity references, and nothing but blanks, comments or processing instructions around
// the root. No DTD is accepted.
bool IsWellFormedXml(std::string_view text);

// True when text is a well-formed document whose root is a kml element and whose last
// bytes are its end tag "</kml>".
bool IsCompleteKml(std::string_view text);

}  // namespace fuzzsupport
