#include "encoding/TextDecoder.h"

#include <iconv.h>

#include <cerrno>

#include "encoding/CodePageNames.h"
#include "encoding/Utf8.h"
#include "platform/CodePage.h"

namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

}  // namespace

CTextDecoder::CTextDecoder(const std::string& codePage) {
    if (CodePageFromName(codePage).value_or(CodePageName{}).iconvName == kUtf8) {
        m_bUtf8 = true;
        return;
    }
    iconv_t cd = iconv_open("UTF-8", codePage.c_str());
    m_pConverter = cd == kNoConverter ? nullptr : cd;
    m_bAsciiCompatible = m_pConverter == nullptr || ConverterPassesAscii();
}

bool CTextDecoder::ConverterPassesAscii() {
    const auto cd = static_cast<iconv_t>(m_pConverter);
    for (int byte = 1; byte < 0x80; ++byte) {
        char in[1] = {static_cast<char>(byte)};
        char out[8];
        char* src = in;
        std::size_t srcLeft = 1;
        char* dst = out;
        std::size_t dstLeft = sizeof out;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        const std::size_t result = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        iconv(cd, nullptr, nullptr, &dst, &dstLeft);  // a shift back would show here
        if (result == static_cast<std::size_t>(-1) || dst - out != 1 || out[0] != in[0]) {
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            return false;
        }
    }
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    return true;
}

CTextDecoder::~CTextDecoder() {
    if (m_pConverter != nullptr) {
        iconv_close(static_cast<iconv_t>(m_pConverter));
    }
}

bool CTextDecoder::Append(std::string_view text, std::string& out) {
    if (m_bAsciiCompatible && IsAscii(text)) {
        out.append(text);
        return true;
    }
    if (m_bUtf8) {
        return AppendRepairedUtf8(text, out);
    }
    if (m_pConverter == nullptr) {
        bool clean = true;
        for (const char c : text) {
            const bool ascii = static_cast<unsigned char>(c) < 0x80;
            ascii ? out.append(1, c) : out.append(kReplacementCharacter);
            clean = clean && ascii;
        }
        return clean;
    }
    return AppendConverted(text, out);
}

bool CTextDecoder::AppendConverted(std::string_view text, std::string& out) {
    const auto cd = static_cast<iconv_t>(m_pConverter);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    bool clean = true;
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    char buffer[1024];
    while (inLeft > 0) {
        char* dst = buffer;
        std::size_t dstLeft = sizeof buffer;
        const std::size_t result = iconv(cd, &in, &inLeft, &dst, &dstLeft);
        const int error = errno;
        out.append(buffer, static_cast<std::size_t>(dst - buffer));
        if (result != static_cast<std::size_t>(-1) || error == E2BIG) {
            continue;
        }
        // An invalid sequence (EILSEQ) or one cut off at the end (EINVAL): one replacement
        // for its first byte, then decoding goes on from the next.
        out.append(kReplacementCharacter);
        clean = false;
        ++in;
        --inLeft;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    // A stateful code page may still hold output, such as a shift back to its initial state.
    char* dst = buffer;
    std::size_t dstLeft = sizeof buffer;
    iconv(cd, nullptr, nullptr, &dst, &dstLeft);
    out.append(buffer, static_cast<std::size_t>(dst - buffer));
    return clean;
}
