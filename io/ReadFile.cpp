#include "io/ReadFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "io/Companions.h"
#include "io/PositionalIo.h"
#include "platform/ErrorText.h"

namespace io {

CReadFile::~CReadFile() {
    if (m_nFd >= 0) {
        ::close(m_nFd);
    }
}

bool CReadFile::Open(const std::string& path) {
    const int fd = OpenRegularFile(path);
    if (fd < 0) {
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        ::close(fd);
        return false;
    }
    m_nFd = fd;
    m_nSize = static_cast<std::uint64_t>(info.st_size);
    return true;
}

bool CReadFile::ReadAt(std::uint64_t offset, void* out, std::size_t count) const {
    return ReadUpTo(offset, out, count) == static_cast<std::int64_t>(count) &&
           offset + count <= m_nSize;
}

std::int64_t CReadFile::ReadUpTo(std::uint64_t offset, void* out, std::size_t count) const {
    if (offset >= m_nSize) {
        return 0;
    }
    const std::size_t wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(count, m_nSize - offset));
    const outcome::Result<std::size_t> got = ReadFullyAt(m_nFd, offset, out, wanted);
    if (!got) {
        m_strError = ErrorText(got.Error().error);
        return -1;
    }
    if (got.Value() < wanted) {
        m_strError = "the file became shorter while it was read";
        return -1;
    }
    return static_cast<std::int64_t>(got.Value());
}

}  // namespace io
