#pragma once
// A small file stored beside the document in an archive (an icon the document names), as the
// styling makes it and the archive's writer stores it.

#include <string>

namespace kmz {

struct ZipStoredFile {
    std::string name;
    std::string bytes;
};

}  // namespace kmz
