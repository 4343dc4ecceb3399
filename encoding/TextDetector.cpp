#include "encoding/TextDetector.h"

#include <iconv.h>

#include <cerrno>
#include <string>

#include "encoding/CodePageNames.h"
#include "encoding/Utf8.h"
#include "platform/CodePage.h"

namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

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
    iconv_t cd = iconv_open("UTF-16LE", kCp949);
    m_pCp949 = cd == kNoConverter ? nullptr : cd;
}

CTextDetector::~CTextDetector() {
    if (m_pCp949 != nullptr) {
        iconv_close(static_cast<iconv_t>(m_pCp949));
    }
}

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
    const auto cd = static_cast<iconv_t>(m_pCp949);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(value.data());
    std::size_t inLeft = value.size();
    char16_t units[256];
    while (inLeft > 0) {
        char* dst = reinterpret_cast<char*>(units);
        std::size_t dstLeft = sizeof units;
        const std::size_t result = iconv(cd, &in, &inLeft, &dst, &dstLeft);
        const auto produced = static_cast<std::size_t>(dst - reinterpret_cast<char*>(units));
        hangul = hangul || HasHangul(units, produced / sizeof(char16_t));
        if (result == static_cast<std::size_t>(-1) && errno != E2BIG) {
            return false;
        }
    }
    return true;
}
