#include "kmz/KmzOutput.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "platform/AsciiCase.h"

bool IsKmzPath(const std::string& path) {
    const std::string_view extension = kKmzExtension;
    const std::size_t slash = path.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    // A file named only ".kmz" is hidden and has no extension.
    if (path.size() - nameStart <= extension.size()) {
        return false;
    }
    return std::equal(extension.begin(), extension.end(), path.end() - extension.size(),
                      [](char a, char b) { return a == ascii::ToLower(b); });
}
