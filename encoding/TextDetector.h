#pragma once
// Guesses the code page of a table that declares none, from the text of its values: UTF-8
// when every value is valid UTF-8, else CP949 when every value decodes strictly as CP949 and
// Hangul appears, else Windows-1252.

#include <memory>
#include <string_view>

class CIconvConverter;

namespace encoding {

enum class DetectedText { utf8, cp949, windows1252 };

class CTextDetector {
public:
    CTextDetector();
    ~CTextDetector();
    CTextDetector(const CTextDetector&) = delete;
    CTextDetector& operator=(const CTextDetector&) = delete;

    void Add(std::string_view value);
    // True when no further value can change the result, so the caller may stop.
    bool IsDecided() const { return !m_bAllUtf8 && !m_bAllCp949; }
    DetectedText Result() const;

private:
    bool DecodesAsCp949(std::string_view value, bool& hangul);

    // Null when iconv does not know CP949.
    std::unique_ptr<CIconvConverter> m_pCp949;
    bool m_bAllUtf8 = true;
    bool m_bAllCp949 = true;
    bool m_bHangul = false;
};

}  // namespace encoding
