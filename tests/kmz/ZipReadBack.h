#pragma once
// Reads a zip archive back with readers that share no code with the writer: Python's zipfile
// module and Info-ZIP's unzip.

#include <cstdint>
#include <string>
#include <vector>

namespace kmztest {

struct ZipReport {
    bool read = false;  // the reader ran and understood the archive
    std::vector<std::string> entries;
    std::string crc;  // "ok", or what went wrong reading the entries through their CRCs
    std::uint64_t size = 0;
    int method = -1;
    bool zip64 = false;
};

// extractTo, when not empty, receives the first entry's content.
ZipReport ReadWithPython(const std::string& archive, const std::string& extractTo = "");

// True when `unzip -tq` finds every entry sound.
bool UnzipTestsClean(const std::string& archive);
// What `unzip -l` lists (names and sizes, read from the central directory), or "" on failure.
std::string UnzipListing(const std::string& archive);

}  // namespace kmztest
