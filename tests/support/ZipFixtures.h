#pragma once
// Zip archives written with minizip's own writer, sound or with one fault in a member, for
// tests of archives as inputs.

#include <string>
#include <vector>

namespace testsupport {

enum class ZipFault {
    None,
    Encrypted,      // with the traditional zip password "secret"
    UnknownMethod,  // the bytes stored as they are under method 14 (LZMA)
    SizeLarger,     // deflated, with an unpacked size one byte more than the data's
    SizeSmaller,    // and one byte less
    BadCrc,         // deflated, with a CRC that is not the data's
};

struct ZipEntry {
    std::string name;
    std::string bytes;
    bool stored = false;  // stored as they are rather than deflated
    ZipFault fault = ZipFault::None;
};

// The time every entry is dated with, 2020-01-02 03:04:06 read as UTC.
inline constexpr long long kZipEntryTime = 1577934246;

// Writes the archive at path, its entries in order; with zip64 every entry has Zip64 fields.
void WriteZip(const std::string& path, const std::vector<ZipEntry>& entries, bool zip64 = false);

// The entries of a shapefile's files on disk: base + each of extensions, named
// folder + name + the extension as given ("data/" "roads" ".SHP").
std::vector<ZipEntry> ShapefileEntries(const std::string& base, const std::string& folderAndName,
                                       const std::vector<std::string>& extensions);

}  // namespace testsupport
