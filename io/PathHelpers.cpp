#include "io/PathHelpers.h"

#include <filesystem>

#include "io/MountedFiles.h"
#include "platform/CrtPath.h"

namespace io {

bool FileExists(const std::string& path) {
    return crt::_access(io::SystemPath(path).c_str(), 0) != -1;
}

std::string GetFileName(const std::string& path) {
    std::string fname;
    std::string ext;
    crt::_splitpath_s(path, nullptr, nullptr, &fname, &ext);
    return fname + ext;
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

std::string GetPathWithoutExtension(const std::string& path) {
    return path.substr(0, path.size() - GetFileExtension(path).size());
}

std::string GetFileStem(const std::string& path) {
    return std::filesystem::path(path).stem().string();
}

std::string GetFolder(const std::string& path) {
    const std::string prefix = GetFolderPrefix(path);
    if (prefix.empty()) {
        return ".";
    }
    return prefix.size() == 1 ? prefix : prefix.substr(0, prefix.size() - 1);
}

std::string GetFolderPrefix(const std::string& path) {
    std::string dir;
    crt::_splitpath_s(path, nullptr, &dir, nullptr, nullptr);
    return dir;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    const bool endsWithSeparator = !folder.empty() && folder.back() == '/';
    return folder + (endsWithSeparator ? "" : "/") + name;
}

std::string LexicallyNormal(const std::string& path) {
    return std::filesystem::path(path).lexically_normal().string();
}

}  // namespace io
