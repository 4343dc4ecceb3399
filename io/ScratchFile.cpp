#include "io/ScratchFile.h"

#include <fcntl.h>

#include <cerrno>

#include "io/PathHelpers.h"

namespace io {

int OpenScratchFile(const std::string& nearPath) {
    const std::string folders[] = {GetFolder(nearPath), "/tmp"};
    int error = 0;
    for (const std::string& folder : folders) {
        const int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd >= 0) {
            return fd;
        }
        if (error == 0) {
            error = errno;
        }
    }
    errno = error;
    return -1;
}

}  // namespace io
