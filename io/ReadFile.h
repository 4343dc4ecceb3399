#pragma once
// A file read with pread at explicit offsets, its size taken once at open: a read that finds
// fewer bytes than that size promised means the file shrank, which is an error, never a
// silent short record (and never a SIGBUS, as a mapping would give).

#include <cstddef>
#include <cstdint>
#include <string>

namespace io {

class CReadFile {
public:
    CReadFile() = default;
    ~CReadFile();
    CReadFile(const CReadFile&) = delete;
    CReadFile& operator=(const CReadFile&) = delete;

    // False when path cannot be opened for reading or is no regular file.
    bool Open(const std::string& path);
    bool IsOpen() const { return m_nFd >= 0; }
    std::uint64_t Size() const { return m_nSize; }

    // Reads exactly count bytes at offset, which must lie inside Size(). False on an I/O
    // error or when the file no longer holds them; Error() then tells why.
    bool ReadAt(std::uint64_t offset, void* out, std::size_t count) const;
    // Reads what there is of [offset, offset + count) inside Size(); returns the count read,
    // or -1 like ReadAt's false.
    std::int64_t ReadUpTo(std::uint64_t offset, void* out, std::size_t count) const;

    const std::string& Error() const { return m_strError; }

private:
    int m_nFd = -1;
    std::uint64_t m_nSize = 0;
    mutable std::string m_strError;
};

}  // namespace io
