#pragma once
// A zip archive of deflated entries, written into a stream as each entry's pieces arrive:
// minizip's raw mode takes the pieces as they are and fills in the sizes and CRC at the end.

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

// A small file stored beside the document in the archive (an icon the document names).
struct ZipStoredFile {
    std::string name;
    std::string bytes;
};

class CZipEntryWriter {
public:
    // Borrows file, which must be open for writing at its start and able to seek back; the
    // owner closes it after Finish.
    explicit CZipEntryWriter(std::FILE* file);
    // Drops an archive that was not finished without writing anything more.
    ~CZipEntryWriter();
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
    int Error() const { return m_io.error; }

    // The I/O that minizip sees: the borrowed stream, or nothing once the archive is dropped.
    struct Io {
        std::FILE* file = nullptr;
        bool discard = false;
        int error = 0;  // the first failure's errno
    };

private:
    bool WriteRaw(std::string_view bytes);
    bool OpenEntry(const std::string& name);
    bool WriteStored(const ZipStoredFile& file);
    void Drop();

    Io m_io;
    void* m_pZip = nullptr;  // minizip's zipFile
    std::uint64_t m_nLength = 0;
    std::uint32_t m_nCrc = 0;
    int m_nLevel = 0;
    std::time_t m_nModified = 0;
    bool m_bGood = true;
};
