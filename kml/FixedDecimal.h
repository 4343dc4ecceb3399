#pragma once
// Formats a double exactly as the C library's "%lf" does in the C locale, without reading
// any locale: fixed notation, six decimals, a full stop, "nan"/"inf" with the sign bit shown.

#include <cstddef>

namespace kml {

// The longest text FormatFixed6 can produce: "-" and the 309 integer digits of the largest
// double, a full stop and six decimals.
inline constexpr std::size_t kFixed6MaxChars = 317;

// Writes the text of value at out (no terminating zero) and returns the end of it. out must
// have room for kFixed6MaxChars characters.
char* FormatFixed6(double value, char* out) noexcept;

}  // namespace kml
