#pragma once
// Text as it may stand in an XML 1.0 document, in element content and attribute values alike.

#include <string>
#include <string_view>

namespace encoding {

// Appends utf8 (well-formed UTF-8) to out with the markup characters escaped, and tab, line
// feed and carriage return as character references so that no parser normalises them away.
// Characters XML 1.0 does not allow at all (other C0 controls, U+FFFE, U+FFFF) are left out.
// True when such a character was dropped.
bool AppendXmlEscaped(std::string_view utf8, std::string& out);

}  // namespace encoding
