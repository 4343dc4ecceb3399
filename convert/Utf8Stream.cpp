#include "convert/Utf8Stream.h"

#include <algorithm>
#include <cerrno>

#include "platform/CodePage.h"

namespace {

// A line feed becomes two bytes, so this much text always fits in an emptied buffer.
constexpr std::size_t kChunk = CUtf8Stream::kBufferSize / 2;

}  // namespace

CUtf8Stream::CUtf8Stream(std::FILE* file)
    : m_pFile(file), m_pBuffer(std::make_unique_for_overwrite<char[]>(kBufferSize)) {}

bool CUtf8Stream::WriteLongAscii(std::string_view text) {
    if (!IsAscii(text)) {
        return false;
    }
    WriteText(text);
    return true;
}

void CUtf8Stream::WriteText(std::string_view utf8) {
    while (!utf8.empty() && m_bGood) {
        const std::string_view chunk = utf8.substr(0, std::min(utf8.size(), kChunk));
        utf8.remove_prefix(chunk.size());
        if (kBufferSize - m_nUsed < 2 * chunk.size() && !WriteBuffer()) {
            return;
        }
        char* out = m_pBuffer.get() + m_nUsed;
        for (const char c : chunk) {
            *out = '\r';
            out += c == '\n';
            *out++ = c;
        }
        m_nUsed = static_cast<std::size_t>(out - m_pBuffer.get());
    }
}

void CUtf8Stream::WriteVerbatim(std::string_view bytes) {
    while (!bytes.empty() && m_bGood) {
        if (m_nUsed == kBufferSize && !WriteBuffer()) {
            return;
        }
        const std::size_t size = std::min(bytes.size(), kBufferSize - m_nUsed);
        std::memcpy(m_pBuffer.get() + m_nUsed, bytes.data(), size);
        m_nUsed += size;
        bytes.remove_prefix(size);
    }
}

bool CUtf8Stream::WriteBuffer() {
    if (m_nUsed > 0 && std::fwrite(m_pBuffer.get(), 1, m_nUsed, m_pFile) != m_nUsed) {
        SetFailed(errno);
    }
    m_nUsed = 0;
    return m_bGood;
}

bool CUtf8Stream::Flush() {
    if (m_bGood && WriteBuffer() && std::fflush(m_pFile) != 0) {
        SetFailed(errno);
    }
    return m_bGood;
}
