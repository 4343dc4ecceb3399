#pragma once
// Reads a KMZ archive back with minizip, checking each entry's CRC, for the harnesses that
// compare it with the plain document.

#include <optional>
#include <string>
#include <vector>

namespace fuzzsupport {

struct ZipEntry {
    std::string name;
    std::string bytes;
};

// Every entry of the archive at path, in archive order; empty when minizip cannot open it or
// an entry does not read back whole with a matching CRC.
std::optional<std::vector<ZipEntry>> ReadZipEntries(const std::string& path);

}  // namespace fuzzsupport
