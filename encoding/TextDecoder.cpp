#include "encoding/TextDecoder.h"

#include <cerrno>

#include "encoding/CodePageNames.h"
#include "encoding/Utf8.h"
#include "platform/CodePage.h"
#include "platform/IconvConverter.h"

namespace encoding {

CTextDecoder::CTextDecoder(const std::string& codePage) {
    if (CodePageFromName(codePage).value_or(CodePageName{}).iconvName == kUtf8) {
        m_bUtf8 = true;
        return;
    }
    auto converter = std::make_unique<CIconvConverter>("UTF-8", codePage.c_str());
    if (converter->IsOpen()) {
        m_pConverter = std::move(converter);
    }
    m_bAsciiCompatible = m_pConverter == nullptr || ConverterPassesAscii();
}

bool CTextDecoder::ConverterPassesAscii() {
    CIconvConverter& converter = *m_pConverter;
    for (int byte = 1; byte < 0x80; ++byte) {
        char in[1] = {static_cast<char>(byte)};
        char out[8];
        char* src = in;
        std::size_t srcLeft = 1;
        char* dst = out;
        std::size_t dstLeft = sizeof out;
        converter.Reset();
        const bool converted = converter.Convert(&src, &srcLeft, &dst, &dstLeft);
        converter.Finish(&dst, &dstLeft);  // a shift back would show here
        if (!converted || dst - out != 1 || out[0] != in[0]) {
            converter.Reset();
            return false;
        }
    }
    converter.Reset();
    return true;
}

CTextDecoder::~CTextDecoder() = default;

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
    CIconvConverter& converter = *m_pConverter;
    converter.Reset();
    bool clean = true;
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    char buffer[1024];
    while (inLeft > 0) {
        char* dst = buffer;
        std::size_t dstLeft = sizeof buffer;
        const bool converted = converter.Convert(&in, &inLeft, &dst, &dstLeft);
        const int error = errno;
        out.append(buffer, static_cast<std::size_t>(dst - buffer));
        if (converted || error == E2BIG) {
            continue;
        }
        // An invalid sequence (EILSEQ) or one cut off at the end (EINVAL): one replacement
        // for its first byte, then decoding goes on from the next.
        out.append(kReplacementCharacter);
        clean = false;
        ++in;
        --inLeft;
        converter.Reset();
    }
    // A stateful code page may still hold output, such as a shift back to its initial state.
    char* dst = buffer;
    std::size_t dstLeft = sizeof buffer;
    converter.Finish(&dst, &dstLeft);
    out.append(buffer, static_cast<std::size_t>(dst - buffer));
    return clean;
}

}  // namespace encoding
