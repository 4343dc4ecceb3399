#include "platform/CrtPath.h"

#include <unistd.h>

namespace crt {

int _access(const char* path, int mode) {
    if (path == nullptr) {
        return -1;
    }
    int how = F_OK;
    if (mode & 2) {
        how |= W_OK;
    }
    if (mode & 4) {
        how |= R_OK;
    }
    return access(path, how) == 0 ? 0 : -1;
}

void _splitpath_s(const std::string& path, std::string* drive, std::string* dir, std::string* fname,
                  std::string* ext) {
    const std::size_t lastSeparator = path.rfind('/');
    const std::size_t nameStart = lastSeparator == std::string::npos ? 0 : lastSeparator + 1;
    const std::size_t lastDot = path.rfind('.');
    const std::size_t extStart =
        (lastDot == std::string::npos || lastDot < nameStart) ? path.size() : lastDot;

    if (drive) {
        drive->clear();
    }
    if (dir) {
        *dir = path.substr(0, nameStart);
    }
    if (fname) {
        *fname = path.substr(nameStart, extStart - nameStart);
    }
    if (ext) {
        *ext = path.substr(extStart);
    }
}

}  // namespace crt
