#include "convert/PathWithoutExtension.h"

#include "platform/CrtPath.h"

std::string GetPathWithoutExtension(const std::string& path) {
    std::string drive;
    std::string dir;
    std::string fname;
    crt::_splitpath_s(path, &drive, &dir, &fname, nullptr);
    return drive + dir + fname;
}
