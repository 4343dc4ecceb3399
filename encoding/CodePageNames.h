#pragma once
// The names a shapefile's table may give its code page (.cpg files, dBASE language-driver
// bytes, the --encoding option) and the iconv names they stand for.

#include <optional>
#include <string>
#include <string_view>

namespace encoding {

// What a code-page name means.
struct CodePageName {
    std::string iconvName;  // as iconv_open takes it
    bool readAsSuperset;    // EUC-KR, read as CP949: strict EUC-KR loses syllables such as 똠
};

// The code page a name stands for: "UTF-8", "65001", "949", "CP949", "UHC", "EUC-KR",
// "1252", "ANSI 1252", "8859-1" and every other name iconv knows, in any case, with blanks
// around it ignored. Empty for a name that no converter knows.
std::optional<CodePageName> CodePageFromName(std::string_view name);

// The code page a dBASE language-driver byte declares. Empty for 0 and 0x57 ("current ANSI",
// which tells nothing) and for bytes this table does not know.
std::optional<std::string> CodePageFromLanguageDriver(unsigned char languageDriver);

// True when iconv converts from the named code page to UTF-8.
bool IconvKnows(const std::string& iconvName);

inline constexpr char kUtf8[] = "UTF-8";
inline constexpr char kCp949[] = "CP949";
inline constexpr char kCp1252[] = "CP1252";

}  // namespace encoding
