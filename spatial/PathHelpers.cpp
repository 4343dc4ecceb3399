#include "spatial/PathHelpers.h"

#include "platform/CrtPath.h"

bool FileExists(const std::string& path) {
    return crt::_access(path.c_str(), 0) != -1;
}

std::string GetFileExtension(const std::string& path) {
    std::string ext;
    crt::_splitpath_s(path, nullptr, nullptr, nullptr, &ext);
    return ext;
}

bool HasExactExtension(const std::string& path, const char* lower, const char* upper) {
    const std::string extension = GetFileExtension(path);
    return extension == lower || extension == upper;
}
