#pragma once
// UTF-8 checks and repair: which byte sequences are well-formed, and replacing the rest.

#include <cstddef>
#include <string>
#include <string_view>

namespace encoding {

// True when text is well-formed UTF-8 (no overlong forms, no surrogates, nothing past
// U+10FFFF).
bool IsValidUtf8(std::string_view text) noexcept;

// Appends text to out with every ill-formed sequence replaced by U+FFFD (one per maximal
// ill-formed subpart, as Unicode recommends). True when nothing had to be replaced.
bool AppendRepairedUtf8(std::string_view text, std::string& out);

inline constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

}  // namespace encoding
