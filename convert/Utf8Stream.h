#pragma once
// Buffered output of UTF-8 text to a stdio stream with CR LF line ends on disk. Remembers
// the first failure, after which nothing more is written.

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string_view>

class CUtf8Stream {
  public:
    // Borrows file; the caller closes it after Flush.
    explicit CUtf8Stream(std::FILE* file);
    CUtf8Stream(const CUtf8Stream&) = delete;
    CUtf8Stream& operator=(const CUtf8Stream&) = delete;

    // Appends UTF-8 text, each line feed as CR LF.
    void WriteText(std::string_view text);
    // Hands everything buffered to the stream and flushes it. False once anything failed.
    bool Flush();
    bool Good() const { return m_bGood; }
    void SetFailed() { m_bGood = false; }

  private:
    bool WriteBuffer();

    std::FILE* m_pFile;
    std::unique_ptr<char[]> m_pBuffer;
    std::size_t m_nUsed = 0;
    bool m_bGood = true;
};
