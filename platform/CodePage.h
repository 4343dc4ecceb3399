#pragma once
// Conversion of text in the narrow code page (the character set of the user's LC_CTYPE
// locale) to UTF-8, without touching the process locale.

#include <string>
#include <string_view>

// True when every byte is below 0x80; such text is the same in every supported code page.
bool IsAscii(std::string_view text) noexcept;

// The character set of the user's LC_CTYPE locale from the environment, e.g. "UTF-8" or
// "EUC-KR"; "ANSI_X3.4-1968" for the C locale. Read once per process.
const std::string& NarrowCodePage();

// Converts text from the named character set to UTF-8 into out. ASCII text and text that is
// already UTF-8 are copied without a conversion call. False (out unspecified) when the
// character set is unknown or the text is not valid in it.
bool NarrowToUtf8(std::string_view text, const std::string& codePage, std::string& out);

// The same with the user's narrow code page.
bool NarrowToUtf8(std::string_view text, std::string& out);
