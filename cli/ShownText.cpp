#include "cli/ShownText.h"

namespace cli {

namespace {

// The escapes C and the shell share; other control characters are written in octal.
char LetterEscape(unsigned char c) {
    switch (c) {
        case '\a':
            return 'a';
        case '\b':
            return 'b';
        case '\t':
            return 't';
        case '\n':
            return 'n';
        case '\v':
            return 'v';
        case '\f':
            return 'f';
        case '\r':
            return 'r';
        default:
            return '\0';
    }
}

}  // namespace

std::string ShownText(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x20 && c != 0x7F) {
            shown += ch;
        } else if (const char letter = LetterEscape(c); letter != '\0') {
            shown += '\\';
            shown += letter;
        } else {
            shown += '\\';
            shown += static_cast<char>('0' + (c >> 6));
            shown += static_cast<char>('0' + ((c >> 3) & 7));
            shown += static_cast<char>('0' + (c & 7));
        }
    }
    return shown;
}

}  // namespace cli
