#include "io/ScratchStream.h"

#include <unistd.h>

#include <cerrno>

#include "io/ScratchFile.h"

namespace io {

std::FILE* OpenScratchStream(const std::string& nearPath) {
    const int fd = OpenScratchFile(nearPath);
    if (fd < 0) {
        return std::tmpfile();
    }
    std::FILE* stream = ::fdopen(fd, "w+b");
    if (stream == nullptr) {
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return stream;
}

}  // namespace io
