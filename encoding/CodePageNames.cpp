#include "encoding/CodePageNames.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include "platform/AsciiCase.h"
#include "platform/IconvConverter.h"

namespace encoding {

namespace {

std::string_view TrimBlanks(std::string_view text) {
    const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

bool AllDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(),
                                        [](unsigned char c) { return std::isdigit(c) != 0; });
}

// Names Esri's tools and other writers put into .cpg files that iconv spells differently.
std::optional<std::string> FromShapefileSpelling(const std::string& upper) {
    if (upper == "UTF-8" || upper == "UTF8" || upper == "65001") {
        return kUtf8;
    }
    if (upper == "949" || upper == "CP949" || upper == "UHC") {
        return kCp949;
    }
    if (upper.starts_with("ANSI ") && AllDigits(upper.substr(5))) {
        return "CP" + upper.substr(5);
    }
    // "8859-1" and "88591" for ISO-8859-1, and so on for the other parts.
    if (upper.starts_with("8859")) {
        std::string part = upper.substr(4);
        if (part.starts_with("-")) {
            part.erase(0, 1);
        }
        if (AllDigits(part)) {
            return "ISO-8859-" + part;
        }
    }
    if (AllDigits(upper)) {
        return "CP" + upper;
    }
    return std::nullopt;
}

}  // namespace

bool IconvKnows(const std::string& iconvName) {
    return CIconvConverter::Knows("UTF-8", iconvName.c_str());
}

std::optional<CodePageName> CodePageFromName(std::string_view name) {
    const std::string upper = ascii::Upper(TrimBlanks(name));
    // iconv would read a name only up to a NUL, and no code page's name holds a control.
    const bool control = std::any_of(upper.begin(), upper.end(),
                                     [](unsigned char c) { return c < 0x20 || c == 0x7F; });
    if (upper.empty() || control) {
        return std::nullopt;
    }
    if (upper == "EUC-KR" || upper == "EUCKR") {
        return CodePageName{kCp949, true};
    }
    if (std::optional<std::string> known = FromShapefileSpelling(upper)) {
        if (IconvKnows(*known)) {
            return CodePageName{std::move(*known), false};
        }
    }
    // iconv takes only a few suffixes ("//TRANSLIT", "//IGNORE") that must not reach it: the
    // decoder's own replacement is what keeps undecodable text visible.
    if (upper.find('/') == std::string::npos && IconvKnows(upper)) {
        return CodePageName{upper, false};
    }
    return std::nullopt;
}

std::optional<std::string> CodePageFromLanguageDriver(unsigned char languageDriver) {
    static constexpr std::array<std::pair<unsigned char, const char*>, 17> kDrivers = {{
        {0x01, "CP437"},
        {0x02, "CP850"},
        {0x03, "CP1252"},
        {0x13, "CP932"},
        {0x4D, "CP936"},
        {0x4E, "CP949"},
        {0x4F, "CP950"},
        {0x58, "CP1252"},
        {0x78, "CP950"},
        {0x79, "CP949"},
        {0x7A, "CP936"},
        {0x7B, "CP932"},
        {0xC8, "CP1250"},
        {0xC9, "CP1251"},
        {0xCA, "CP1254"},
        {0xCB, "CP1253"},
        {0xCC, "CP1257"},
    }};
    for (const auto& [driver, codePage] : kDrivers) {
        if (driver == languageDriver) {
            return codePage;
        }
    }
    return std::nullopt;
}

}  // namespace encoding
