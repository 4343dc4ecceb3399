#include "convert/Utf8Stream.h"

#include <algorithm>

namespace {

// Large enough that the stream sees few, big writes.
constexpr std::size_t kBufferSize = std::size_t{1} << 20;
// A line feed becomes two bytes, so this much text always fits in an emptied buffer.
constexpr std::size_t kChunk = kBufferSize / 2;

}  // namespace

CUtf8Stream::CUtf8Stream(std::FILE* file)
    : m_pFile(file), m_pBuffer(std::make_unique_for_overwrite<char[]>(kBufferSize)) {}

void CUtf8Stream::WriteText(std::string_view text) {
    while (!text.empty() && m_bGood) {
        const std::string_view chunk = text.substr(0, std::min(text.size(), kChunk));
        text.remove_prefix(chunk.size());
        if (kBufferSize - m_nUsed < 2 * chunk.size() && !WriteBuffer()) {
            return;
        }
        char* out = m_pBuffer.get() + m_nUsed;
        for (const char c : chunk) {
            if (c == '\n') {
                *out++ = '\r';
            }
            *out++ = c;
        }
        m_nUsed = static_cast<std::size_t>(out - m_pBuffer.get());
    }
}

bool CUtf8Stream::WriteBuffer() {
    if (m_nUsed > 0 && std::fwrite(m_pBuffer.get(), 1, m_nUsed, m_pFile) != m_nUsed) {
        m_bGood = false;
    }
    m_nUsed = 0;
    return m_bGood;
}

bool CUtf8Stream::Flush() {
    if (m_bGood && WriteBuffer() && std::fflush(m_pFile) != 0) {
        m_bGood = false;
    }
    return m_bGood;
}
