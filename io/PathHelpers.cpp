#include "io/PathHelpers.h"

#include "platform/CrtPath.h"

bool FileExists(const std::string& path) {
    return crt::_access(path.c_str(), 0) != -1;
}

std::string GetFileName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string GetFileExtension(const std::string& path) {
    const std::string name = GetFileName(path);
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

bool HasExactExtension(const std::string& path, const char* lower, const char* upper) {
    const std::string extension = GetFileExtension(path);
    return extension == lower || extension == upper;
}
