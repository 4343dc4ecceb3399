#pragma once
// Which code page a table's text is read in, and why: the --encoding option, else the .cpg
// file, else the .dbf's language-driver byte, else a guess from the text itself.

#include <functional>
#include <optional>
#include <string>

#include "encoding/TextDetector.h"

namespace encoding {

enum class CodePageSource { option, cpgFile, languageDriver, detected };

// What the table and the command line say about the code page.
struct CodePageEvidence {
    std::optional<std::string> option;   // --encoding, as given
    std::optional<std::string> cpgText;  // the .cpg file's content, when the table has one
    std::string cpgName;                 // the .cpg file's name, for the reason
    std::string dbfName;                 // the .dbf file's name, for the reason
    unsigned char languageDriver = 0;    // byte 29 of the .dbf header
};

struct CodePageChoice {
    std::string codePage;  // an iconv name
    CodePageSource source;
    std::string reason;  // one line for --verbose
};

// detect runs only when neither the option, the .cpg file nor the language driver tells.
// An option that names no known code page is taken as it is: the command line refuses such
// names before a conversion starts.
CodePageChoice ChooseCodePage(const CodePageEvidence& evidence,
                              const std::function<DetectedText()>& detect);

}  // namespace encoding
