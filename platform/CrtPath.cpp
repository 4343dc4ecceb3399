#include "platform/CrtPath.h"

#include <unistd.h>

#include <cctype>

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
    std::size_t pos = 0;
    const bool hasDrive =
        path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]));
    if (hasDrive) {
        pos = 2;
    }
    const std::size_t lastSeparator = path.find_last_of("/\\");
    const std::size_t nameStart =
        (lastSeparator == std::string::npos || lastSeparator < pos) ? pos : lastSeparator + 1;
    const std::size_t lastDot = path.find_last_of('.');
    const std::size_t extStart =
        (lastDot == std::string::npos || lastDot < nameStart) ? path.size() : lastDot;

    if (drive) {
        *drive = path.substr(0, pos);
    }
    if (dir) {
        *dir = path.substr(pos, nameStart - pos);
    }
    if (fname) {
        *fname = path.substr(nameStart, extStart - nameStart);
    }
    if (ext) {
        *ext = path.substr(extStart);
    }
}

}  // namespace crt
