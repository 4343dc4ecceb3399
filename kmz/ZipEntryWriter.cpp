#include "kmz/ZipEntryWriter.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "io/PositionalIo.h"
#include "kmz/ChunkDeflater.h"
#include "kmz/ZipTime.h"

namespace kmz {

namespace {

constexpr std::uint32_t kLocalHeaderSignature = 0x04034b50;
constexpr std::uint32_t kCentralHeaderSignature = 0x02014b50;
constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr std::uint16_t kZip64ExtraId = 0x0001;
// Made on Unix (host 3), so the attributes below are read as a mode.
constexpr std::uint16_t kVersionMadeBy = (3u << 8) | 20u;
constexpr std::uint16_t kVersionNeeded = 20;
constexpr std::uint16_t kVersionNeededZip64 = 45;
constexpr std::uint32_t kRegularFileMode = 0100644u;
constexpr std::uint16_t kDeflated = 8;
constexpr std::uint16_t kStored = 0;
constexpr std::uint32_t kMax32 = 0xFFFFFFFF;
constexpr std::uint64_t kMaxEntries16 = 0xFFFF;
// Where the CRC and the 32-bit sizes lie in a local header.
constexpr std::uint64_t kLocalCrcOffset = 14;
constexpr std::uint64_t kLocalHeaderBytes = 30;
// The Zip64 extra field of a local header: its id, its size, and the two sizes.
constexpr std::uint16_t kLocalZip64ExtraBytes = 20;

// Little-endian fields, appended to a record.
class CRecord {
public:
    CRecord& U16(std::uint32_t value) { return Bytes(value, 2); }
    CRecord& U32(std::uint64_t value) { return Bytes(value, 4); }
    CRecord& U64(std::uint64_t value) { return Bytes(value, 8); }
    CRecord& Text(const std::string& text) {
        m_bytes += text;
        return *this;
    }
    std::string_view View() const { return m_bytes; }

private:
    CRecord& Bytes(std::uint64_t value, int count) {
        for (int i = 0; i < count; ++i) {
            m_bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
        }
        return *this;
    }
    std::string m_bytes;
};

// The general-purpose flags that record the deflate level, as zip writers set them.
std::uint16_t LevelFlags(int level) {
    if (level == 1) {
        return 6;
    }
    if (level == 2) {
        return 4;
    }
    return level >= 8 ? 2 : 0;
}

struct DosStamp {
    std::uint16_t time = 0;
    std::uint16_t date = 0;
};

DosStamp DosTime(std::time_t modified) {
    const ZipDate date = ZipDateOf(modified);
    DosStamp stamp;
    stamp.time =
        static_cast<std::uint16_t>((date.hour << 11) | (date.minute << 5) | (date.second / 2));
    stamp.date =
        static_cast<std::uint16_t>(((date.year - 1980) << 9) | (date.month << 5) | date.day);
    return stamp;
}

}  // namespace

CZipEntryWriter::CZipEntryWriter(std::FILE* file) : m_pFile(file) {}

// Straight to the descriptor at the end of what is written: a deflated piece goes from the
// worker's buffer in one call, with no copy into the stream's buffer.
bool CZipEntryWriter::Write(std::string_view bytes) {
    if (!WriteAt(m_nPosition, bytes)) {
        return false;
    }
    m_nPosition += bytes.size();
    return true;
}

// Writes at an offset: the end, or a field written before and filled in now.
bool CZipEntryWriter::WriteAt(std::uint64_t offset, std::string_view bytes) {
    if (m_bGood) {
        if (const outcome::Status wrote = io::WriteFullyAt(m_nDescriptor, offset, bytes); !wrote) {
            Fail(wrote.Error().error);
        }
    }
    return m_bGood;
}

void CZipEntryWriter::Fail(int error) {
    if (m_nError == 0) {
        m_nError = error;
    }
    m_bGood = false;
}

bool CZipEntryWriter::Begin(const std::string& name, int level, std::time_t modified) {
    if (m_bStarted || m_pFile == nullptr) {
        return false;
    }
    m_bStarted = true;
    // Whatever the stream holds goes first; from here on the descriptor takes every write.
    if (std::fflush(m_pFile) != 0) {
        Fail(errno);
        return false;
    }
    m_nDescriptor = ::fileno(m_pFile);
    const off_t start = ::lseek(m_nDescriptor, 0, SEEK_CUR);
    if (start < 0) {
        Fail(errno);
        return false;
    }
    m_nPosition = static_cast<std::uint64_t>(start);
    m_nFlags = LevelFlags(level);
    const DosStamp stamp = DosTime(modified);
    m_nDosTime = stamp.time;
    m_nDosDate = stamp.date;
    return OpenEntry(name);
}

// The size is not known yet: the local header keeps room for 64-bit sizes in a Zip64 extra
// field, should they be needed.
bool CZipEntryWriter::OpenEntry(const std::string& name) {
    Entry entry;
    entry.name = name;
    entry.offset = m_nPosition;
    entry.method = kDeflated;
    entry.flags = m_nFlags;
    CRecord header;
    header.U32(kLocalHeaderSignature)
        .U16(kVersionNeededZip64)
        .U16(entry.flags)
        .U16(kDeflated)
        .U16(m_nDosTime)
        .U16(m_nDosDate)
        .U32(0)
        .U32(kMax32)
        .U32(kMax32)
        .U16(static_cast<std::uint32_t>(name.size()))
        .U16(kLocalZip64ExtraBytes)
        .Text(name)
        .U16(kZip64ExtraId)
        .U16(16)
        .U64(0)
        .U64(0);
    m_entries.push_back(std::move(entry));
    m_bOpen = Write(header.View());
    m_nDataStart = m_nPosition;
    return m_bOpen;
}

bool CZipEntryWriter::Append(std::string_view deflated, std::uint32_t crc, std::uint64_t length) {
    if (!m_bOpen || !Write(deflated)) {
        return false;
    }
    Entry& entry = m_entries.back();
    entry.crc = CombineCrc(entry.crc, crc, length);
    entry.size += length;
    return true;
}

bool CZipEntryWriter::CloseEntry() {
    if (!m_bOpen) {
        return false;
    }
    m_bOpen = false;
    if (!Write(kDeflateFinalBlock)) {
        return false;
    }
    Entry& entry = m_entries.back();
    entry.compressed = m_nPosition - m_nDataStart;
    // Sizes that fit go in the 32-bit fields too, where readers without Zip64 (libkml's)
    // compare them with the central directory's.
    const bool big = entry.size >= kMax32 || entry.compressed >= kMax32;
    CRecord fields;
    fields.U32(entry.crc).U32(big ? kMax32 : entry.compressed).U32(big ? kMax32 : entry.size);
    CRecord sizes;
    sizes.U64(entry.size).U64(entry.compressed);
    const std::uint64_t sizesOffset = entry.offset + kLocalHeaderBytes + entry.name.size() + 4;
    return WriteAt(entry.offset + kLocalCrcOffset, fields.View()) &&
           WriteAt(sizesOffset, sizes.View());
}

bool CZipEntryWriter::Next(const std::string& name) {
    return CloseEntry() && OpenEntry(name);
}

bool CZipEntryWriter::WriteStored(const ZipStoredFile& file) {
    Entry entry;
    entry.name = file.name;
    entry.offset = m_nPosition;
    entry.method = kStored;
    entry.size = file.bytes.size();
    entry.compressed = file.bytes.size();
    entry.crc = Crc32(file.bytes);
    if (entry.size >= kMax32) {
        m_bGood = false;  // icons only: a stored file is never that large
        return false;
    }
    CRecord header;
    header.U32(kLocalHeaderSignature)
        .U16(kVersionNeeded)
        .U16(0)
        .U16(kStored)
        .U16(m_nDosTime)
        .U16(m_nDosDate)
        .U32(entry.crc)
        .U32(entry.compressed)
        .U32(entry.size)
        .U16(static_cast<std::uint32_t>(file.name.size()))
        .U16(0)
        .Text(file.name);
    m_entries.push_back(std::move(entry));
    return Write(header.View()) && Write(file.bytes);
}

bool CZipEntryWriter::WriteCentralDirectory() {
    const std::uint64_t start = m_nPosition;
    for (const Entry& entry : m_entries) {
        // Only the values that do not fit in 32 bits go in the Zip64 extra field, in this order.
        CRecord extra;
        const bool bigSize = entry.size >= kMax32;
        const bool bigCompressed = entry.compressed >= kMax32;
        const bool bigOffset = entry.offset >= kMax32;
        if (bigSize || bigCompressed || bigOffset) {
            const int fields = int{bigSize} + int{bigCompressed} + int{bigOffset};
            extra.U16(kZip64ExtraId).U16(static_cast<std::uint32_t>(8 * fields));
            if (bigSize) {
                extra.U64(entry.size);
            }
            if (bigCompressed) {
                extra.U64(entry.compressed);
            }
            if (bigOffset) {
                extra.U64(entry.offset);
            }
        }
        const bool zip64 = !extra.View().empty();
        CRecord header;
        header.U32(kCentralHeaderSignature)
            .U16(kVersionMadeBy)
            .U16(zip64 ? kVersionNeededZip64 : kVersionNeeded)
            .U16(entry.flags)
            .U16(entry.method)
            .U16(m_nDosTime)
            .U16(m_nDosDate)
            .U32(entry.crc)
            .U32(std::min<std::uint64_t>(entry.compressed, kMax32))
            .U32(std::min<std::uint64_t>(entry.size, kMax32))
            .U16(static_cast<std::uint32_t>(entry.name.size()))
            .U16(static_cast<std::uint32_t>(extra.View().size()))
            .U16(0)
            .U16(0)
            .U16(0)
            .U32(std::uint64_t{kRegularFileMode} << 16)
            .U32(std::min<std::uint64_t>(entry.offset, kMax32))
            .Text(entry.name);
        if (!Write(header.View()) || !Write(extra.View())) {
            return false;
        }
    }
    const std::uint64_t size = m_nPosition - start;
    const std::uint64_t count = m_entries.size();
    CRecord end;
    if (count >= kMaxEntries16 || start >= kMax32 || size >= kMax32) {
        const std::uint64_t zip64End = m_nPosition;
        end.U32(kZip64EndSignature)
            .U64(44)
            .U16(kVersionMadeBy)
            .U16(kVersionNeededZip64)
            .U32(0)
            .U32(0)
            .U64(count)
            .U64(count)
            .U64(size)
            .U64(start)
            .U32(kZip64LocatorSignature)
            .U32(0)
            .U64(zip64End)
            .U32(1);
    }
    end.U32(kEndSignature)
        .U16(0)
        .U16(0)
        .U16(static_cast<std::uint32_t>(std::min(count, kMaxEntries16)))
        .U16(static_cast<std::uint32_t>(std::min(count, kMaxEntries16)))
        .U32(std::min<std::uint64_t>(size, kMax32))
        .U32(std::min<std::uint64_t>(start, kMax32))
        .U16(0);
    return Write(end.View());
}

bool CZipEntryWriter::Finish(const std::vector<ZipStoredFile>& stored) {
    if (!CloseEntry()) {
        m_bGood = false;
        return false;
    }
    for (const ZipStoredFile& file : stored) {
        if (!WriteStored(file)) {
            return false;
        }
    }
    return WriteCentralDirectory();
}

}  // namespace kmz
