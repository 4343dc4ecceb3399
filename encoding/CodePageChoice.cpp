#include "encoding/CodePageChoice.h"

#include <cstdio>

#include "encoding/CodePageNames.h"

namespace encoding {

namespace {

std::string Chosen(const std::string& codePage, const std::string& why) {
    return "table text read as " + codePage + " (" + why + ")";
}

std::string SupersetNote(const CodePageName& name) {
    return name.readAsSuperset ? ", read as its superset CP949" : "";
}

std::string Hex(unsigned char byte) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", byte);
    return text;
}

std::string Undeclared(const CodePageEvidence& evidence) {
    switch (evidence.languageDriver) {
        case 0:
            return evidence.dbfName + " declares no code page";
        case 0x57:
            return evidence.dbfName + " declares only \"current ANSI\" (language driver 0x57)";
        default:
            return evidence.dbfName + "'s language driver " + Hex(evidence.languageDriver) +
                   " names no code page known here";
    }
}

CodePageChoice Detected(DetectedText text, const std::string& why) {
    switch (text) {
        case DetectedText::utf8:
            return {kUtf8, CodePageSource::detected,
                    Chosen(kUtf8, why + "; every value is valid UTF-8")};
        case DetectedText::cp949:
            return {kCp949, CodePageSource::detected,
                    Chosen(kCp949, why + "; every value decodes as CP949 and Hangul appears")};
        default:
            return {kCp1252, CodePageSource::detected,
                    Chosen(kCp1252, why + "; the text is neither UTF-8 nor Korean CP949, "
                                          "Windows-1252 is assumed")};
    }
}

}  // namespace

CodePageChoice ChooseCodePage(const CodePageEvidence& evidence,
                              const std::function<DetectedText()>& detect) {
    if (evidence.option) {
        const std::optional<CodePageName> name = CodePageFromName(*evidence.option);
        const std::string codePage = name ? name->iconvName : *evidence.option;
        return {codePage, CodePageSource::option,
                Chosen(codePage, "--encoding " + *evidence.option +
                                     (name ? SupersetNote(*name) : std::string()))};
    }
    std::string prefix;
    if (evidence.cpgText) {
        if (const std::optional<CodePageName> name = CodePageFromName(*evidence.cpgText)) {
            return {name->iconvName, CodePageSource::cpgFile,
                    Chosen(name->iconvName, evidence.cpgName + " says \"" + *evidence.cpgText +
                                                "\"" + SupersetNote(*name))};
        }
        prefix = evidence.cpgName + " names no known code page; ";
    }
    if (const std::optional<std::string> codePage =
            CodePageFromLanguageDriver(evidence.languageDriver)) {
        return {*codePage, CodePageSource::languageDriver,
                Chosen(*codePage, prefix + "language driver " + Hex(evidence.languageDriver) +
                                      " of " + evidence.dbfName)};
    }
    return Detected(detect(), prefix + Undeclared(evidence));
}

}  // namespace encoding
