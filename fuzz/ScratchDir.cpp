#include "fuzz/ScratchDir.h"

#include <cstdio>
#include <fstream>
#include <iterator>

namespace fuzzsupport {

std::string ListEntries(const ScratchDir& dir) {
    std::string joined;
    for (const std::string& name : testsupport::FolderEntries(dir.Path())) {
        joined += name + ' ';
    }
    return joined;
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::perror(path.c_str());
        std::abort();
    }
}

bool ReadBytes(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

}  // namespace fuzzsupport
