#pragma once
// A zip archive of deflated entries, written into a stream as each entry's pieces arrive: the
// pieces go to the stream as they are, without a copy, and the sizes and CRC (combined from
// the pieces' own) are filled in when the entry ends.

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "kmz/ZipStoredFile.h"

namespace kmz {

class CZipEntryWriter {
public:
    // Borrows file, which must be open for writing at its start; the archive is written
    // through its descriptor, fields filled in at their offsets. The owner closes it after
    // Finish.
    explicit CZipEntryWriter(std::FILE* file);
    CZipEntryWriter(const CZipEntryWriter&) = delete;
    CZipEntryWriter& operator=(const CZipEntryWriter&) = delete;

    // Starts the entry; level is the deflate level the pieces were made with (the archive
    // records it). False when the archive cannot be started.
    bool Begin(const std::string& name, int level, std::time_t modified);
    // Appends the next piece of the entry's deflate stream (ending on a flush), made from
    // length bytes whose CRC-32 is crc. False once anything failed.
    bool Append(std::string_view deflated, std::uint32_t crc, std::uint64_t length);
    // Ends the entry's deflate stream and starts the next entry, of the same level and time.
    bool Next(const std::string& name);
    // Ends the deflate stream, then writes the sizes, the CRC, the stored files after the
    // entry and the central directory (with Zip64 records where sizes or offsets pass 4 GiB).
    // False on any failure.
    bool Finish(const std::vector<ZipStoredFile>& stored = {});

    // Why a write to the stream failed, as an errno value; 0 when none did.
    int Error() const { return m_nError; }

    // What the central directory records of an entry.
    struct Entry {
        std::string name;
        std::uint64_t offset = 0;  // of its local header
        std::uint64_t compressed = 0;
        std::uint64_t size = 0;
        std::uint32_t crc = 0;
        std::uint16_t method = 0;
        std::uint16_t flags = 0;
    };

private:
    bool Write(std::string_view bytes);
    bool WriteAt(std::uint64_t offset, std::string_view bytes);
    void Fail(int error);
    bool OpenEntry(const std::string& name);
    bool CloseEntry();
    bool WriteStored(const ZipStoredFile& file);
    bool WriteCentralDirectory();

    std::FILE* m_pFile;
    int m_nDescriptor = -1;  // the stream's, written directly once the archive is begun
    std::vector<Entry> m_entries;
    std::uint64_t m_nPosition = 0;   // where the next byte goes
    std::uint64_t m_nDataStart = 0;  // of the open entry's deflate stream
    std::uint16_t m_nFlags = 0;
    std::uint16_t m_nDosTime = 0;
    std::uint16_t m_nDosDate = 0;
    bool m_bOpen = false;  // an entry is open for pieces
    bool m_bStarted = false;
    bool m_bGood = true;
    int m_nError = 0;
};

}  // namespace kmz
