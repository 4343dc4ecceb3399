#pragma once
// Buffered output of UTF-8 text to a stdio stream with CR LF line ends on disk. Remembers
// the first failure, after which nothing more is written.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

class CUtf8Stream {
public:
    // Large enough that the stream sees few, big writes.
    static constexpr std::size_t kBufferSize = std::size_t{1} << 20;

    // Borrows file; the caller closes it after Flush.
    explicit CUtf8Stream(std::FILE* file);
    CUtf8Stream(const CUtf8Stream&) = delete;
    CUtf8Stream& operator=(const CUtf8Stream&) = delete;

    // Appends text if all of it is ASCII, each line feed as CR LF; otherwise appends nothing
    // and returns false. Inline: this is the hot path of a large document.
    bool WriteAscii(std::string_view text) {
        if (text.size() > (kBufferSize - m_nUsed) / 2) {
            return WriteLongAscii(text);
        }
        const char* in = text.data();
        const char* const end = in + text.size();
        char* out = m_pBuffer.get() + m_nUsed;
        // Eight bytes at a time up to the next line feed or byte above 0x7F. The output never
        // outgrows twice the input, so the whole-word stores stay inside the free space.
        while (end - in >= 8) {
            std::uint64_t word;
            std::memcpy(&word, in, 8);
            std::memcpy(out, &word, 8);
            const std::uint64_t special = SpecialBytes(word);
            if (special == 0) {
                in += 8;
                out += 8;
                continue;
            }
            const int plain = std::countr_zero(special) / 8;
            in += plain;
            out += plain;
            if (*in != '\n') {
                return false;
            }
            ++in;
            *out++ = '\r';
            *out++ = '\n';
        }
        unsigned char seen = 0;
        while (in != end) {
            const char c = *in++;
            seen |= static_cast<unsigned char>(c);
            *out = '\r';  // kept only before a line feed
            out += c == '\n';
            *out++ = c;
        }
        if (seen >= 0x80) {
            return false;
        }
        m_nUsed = static_cast<std::size_t>(out - m_pBuffer.get());
        return true;
    }
    // Appends UTF-8 text, each line feed as CR LF.
    void WriteText(std::string_view utf8);
    // Appends text that is already in its on-disk form (ASCII, CR LF line ends) as it is.
    void WriteVerbatim(std::string_view bytes);
    // Hands everything buffered to the stream and flushes it. False once anything failed.
    bool Flush();
    bool Good() const { return m_bGood; }
    // The first failure wins; error is the errno value that tells why (0 when none does).
    void SetFailed(int error = 0) {
        if (m_bGood) {
            m_nError = error;
        }
        m_bGood = false;
    }
    // Why the stream failed, as an errno value; 0 while it is good or when nothing told.
    int GetError() const { return m_nError; }

private:
    // The lowest set bit marks the first line feed or byte above 0x7F of the word, in memory
    // order; zero when there is none. Bits above it may be set spuriously.
    static std::uint64_t SpecialBytes(std::uint64_t word) {
        constexpr std::uint64_t kOnes = 0x0101010101010101;
        constexpr std::uint64_t kHighBits = 0x8080808080808080;
        const std::uint64_t zeroWhereLineFeed = word ^ (kOnes * '\n');
        return (((zeroWhereLineFeed - kOnes) & ~zeroWhereLineFeed) | word) & kHighBits;
    }
    bool WriteLongAscii(std::string_view text);
    bool WriteBuffer();

    std::FILE* m_pFile;
    std::unique_ptr<char[]> m_pBuffer;
    std::size_t m_nUsed = 0;
    bool m_bGood = true;
    int m_nError = 0;
};
