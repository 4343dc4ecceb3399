#include "encoding/TextDetector.h"

#include <cerrno>
#include <string>

#include "encoding/CodePageNames.h"
#include "encoding/Utf8.h"
#include "platform/CodePage.h"
#include "platform/IconvConverter.h"

namespace encoding {

namespace {

// Hangul syllables, jamo and compatibility jamo, found in UTF-16 code units.
bool HasHangul(const char16_t* units, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const char16_t u = units[i];
        if ((u >= 0xAC00 && u <= 0xD7A3) || (u >= 0x1100 && u <= 0x11FF) ||
            (u >= 0x3130 && u <= 0x318F)) {
            return true;
        }
    }
    return false;
}

}  // namespace

CTextDetector::CTextDetector() {
    auto converter = std::make_unique<CIconvConverter>("UTF-16LE", kCp949);
    if (converter->IsOpen()) {
        m_pCp949 = std::move(converter);
    }
}

CTextDetector::~CTextDetector() = default;

void CTextDetector::Add(std::string_view value) {
    if (IsDecided() || IsAscii(value)) {
        return;
    }
    m_bAllUtf8 = m_bAllUtf8 && IsValidUtf8(value);
    if (m_bAllCp949) {
        bool hangul = false;
        m_bAllCp949 = DecodesAsCp949(value, hangul);
        m_bHangul = m_bHangul || hangul;
    }
}

DetectedText CTextDetector::Result() const {
    if (m_bAllUtf8) {
        return DetectedText::utf8;
    }
    if (m_bAllCp949 && m_bHangul) {
        return DetectedText::cp949;
    }
    return DetectedText::windows1252;
}

bool CTextDetector::DecodesAsCp949(std::string_view value, bool& hangul) {
    if (m_pCp949 == nullptr) {
        return false;
    }
    CIconvConverter& converter = *m_pCp949;
    converter.Reset();
    char* in = const_cast<char*>(value.data());
    std::size_t inLeft = value.size();
    char16_t units[256];
    while (inLeft > 0) {
        char* dst = reinterpret_cast<char*>(units);
        std::size_t dstLeft = sizeof units;
        const bool converted = converter.Convert(&in, &inLeft, &dst, &dstLeft);
        const auto produced = static_cast<std::size_t>(dst - reinterpret_cast<char*>(units));
        hangul = hangul || HasHangul(units, produced / sizeof(char16_t));
        if (!converted && errno != E2BIG) {
            return false;
        }
    }
    return true;
}

}  // namespace encoding
