#pragma once
// A zip archive read in place through minizip: its members in the archive's order, and one
// member unpacked into a file with every size and check the archive gives verified.

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "io/ReadFile.h"

namespace archive {

// The most members an archive may hold: as many as a zip without Zip64's counts can.
inline constexpr std::uint64_t kMaxMembers = 65535;

enum class ZipStatus {
    Ok,
    NotZip,          // no zip archive, or one cut short before its directory
    TooManyMembers,  // more than kMaxMembers
    UnsafeName,      // a name with a ".." component or an absolute one
    Encrypted,
    UnknownMethod,  // neither stored nor deflated
    SizeMismatch,   // the data holds more or fewer bytes than the directory says
    Damaged,        // the deflated data or its CRC is wrong
    CutShort,       // the member's data ends before its size
    WriteFailed,    // the file it was unpacked into refused the bytes (errno set)
};

struct ZipMember {
    std::string name;            // as the archive spells it, '/' between folders
    std::uint64_t position = 0;  // of its directory entry, for minizip
    std::uint64_t entryNumber = 0;
    std::uint64_t size = 0;        // unpacked
    std::uint64_t packedSize = 0;  // as stored
    std::uint32_t crc = 0;
    int method = 0;
    bool encrypted = false;
    std::time_t modified = 0;
};

class CZipArchive {
public:
    CZipArchive() = default;
    ~CZipArchive();
    CZipArchive(const CZipArchive&) = delete;
    CZipArchive& operator=(const CZipArchive&) = delete;

    // Reads the directory of the archive at path: NotZip, TooManyMembers or UnsafeName (with
    // BadMember() set) when it cannot be used.
    ZipStatus Open(const std::string& path);
    const std::vector<ZipMember>& Members() const { return m_members; }
    // The member the last failure was about; empty when it was about the whole archive.
    const std::string& BadMember() const { return m_strBadMember; }

    // Writes the member's unpacked bytes to fd from its current offset.
    ZipStatus Unpack(const ZipMember& member, int fd);

private:
    ZipStatus ReadDirectory();
    ZipStatus Copy(const ZipMember& member, std::uint64_t dataAt, int fd);

    io::CReadFile m_archive;  // the members' data, read in large blocks
    void* m_pZip = nullptr;   // minizip's unzFile, for the directory and the local headers
    std::vector<ZipMember> m_members;
    std::string m_strBadMember;
};

// The text for a status, without the archive's or the member's name.
std::string ZipStatusText(ZipStatus status);

}  // namespace archive
