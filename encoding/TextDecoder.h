#pragma once
// Decodes table text of one code page to UTF-8. One decoder per thread: it keeps a converter
// state of its own.

#include <memory>
#include <string>
#include <string_view>

class CIconvConverter;

namespace encoding {

class CTextDecoder {
public:
    // codePage is an iconv name (see CodePageNames.h). A code page iconv does not know decodes
    // only ASCII; every other byte becomes U+FFFD.
    explicit CTextDecoder(const std::string& codePage);
    ~CTextDecoder();
    CTextDecoder(const CTextDecoder&) = delete;
    CTextDecoder& operator=(const CTextDecoder&) = delete;

    // Appends text, decoded, to out: always well-formed UTF-8. Each byte sequence that does
    // not decode becomes U+FFFD; false when that happened.
    bool Append(std::string_view text, std::string& out);

private:
    bool AppendConverted(std::string_view text, std::string& out);
    // True when every ASCII byte alone decodes to itself, so that ASCII text needs no
    // converter. Not so for 7-bit code pages such as ISO-2022-KR and UTF-7, whose shifts and
    // escapes are ASCII bytes.
    bool ConverterPassesAscii();

    // Null for UTF-8 and for a code page iconv does not know.
    std::unique_ptr<CIconvConverter> m_pConverter;
    bool m_bUtf8 = false;
    bool m_bAsciiCompatible = true;
};

}  // namespace encoding
