#include "io/PathWithoutExtension.h"

#include "io/PathHelpers.h"

std::string GetPathWithoutExtension(const std::string& path) {
    return path.substr(0, path.size() - GetFileExtension(path).size());
}
