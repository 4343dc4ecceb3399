#include "kmz/KmzOutput.h"

#include <string_view>

#include "io/PathHelpers.h"
#include "platform/AsciiCase.h"

namespace kmz {

bool IsKmzPath(const std::string& path) {
    const std::string name = io::GetFileName(path);
    // A file named only ".kmz" is hidden and has no extension.
    return name.size() > std::string_view(kKmzExtension).size() &&
           ascii::EqualIgnoringCase(io::GetFileExtension(name), kKmzExtension);
}

}  // namespace kmz
