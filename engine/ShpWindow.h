#pragma once
// A read-ahead window over the .shp: small reads of nearby bytes are served from one large
// pread, so that records written front to back cost one system call per window.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "io/ReadFile.h"

namespace engine {

class CShpWindow {
public:
    CShpWindow(const io::CReadFile& file, std::size_t windowBytes)
        : m_file(file), m_nWindowBytes(windowBytes) {}

    // The bytes [offset, offset + count), which must lie inside the file's size; null when
    // they cannot be read (the file's Error() tells why). Valid until the next call.
    const unsigned char* Get(std::uint64_t offset, std::size_t count);
    bool Holds(std::uint64_t offset, std::size_t count) const {
        return offset >= m_nBegin && offset + count <= m_nBegin + m_nSize;
    }
    // Reads what the file holds of [offset, offset + count) into the window, for the Gets
    // that follow: a window of another size than the usual one. A failure leaves the window
    // empty, for Get to find again.
    void Fill(std::uint64_t offset, std::size_t count);

private:
    const io::CReadFile& m_file;
    std::size_t m_nWindowBytes;
    std::unique_ptr<unsigned char[]> m_pBytes;
    std::size_t m_nCapacity = 0;
    std::size_t m_nSize = 0;
    std::uint64_t m_nBegin = 0;
};

}  // namespace engine
