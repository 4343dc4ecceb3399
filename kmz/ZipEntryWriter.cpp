#include "kmz/ZipEntryWriter.h"

#include <minizip/zip.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "kmz/ChunkDeflater.h"
#include "kmz/ZipTime.h"

namespace {

// Made on Unix (host 3), so the attributes below are read as a mode.
constexpr uLong kVersionMadeBy = (3u << 8) | 20u;
constexpr uLong kRegularFileMode = 0100644u;
constexpr std::size_t kMaxWrite = std::size_t{1} << 30;

using Io = CZipEntryWriter::Io;

voidpf ZCALLBACK OpenStream(voidpf opaque, const void*, int) {
    return opaque;
}

uLong ZCALLBACK ReadStream(voidpf, voidpf, void*, uLong) {
    return 0;
}

void NoteError(Io& io) {
    if (io.error == 0) {
        io.error = errno;
    }
}

uLong ZCALLBACK WriteStream(voidpf, voidpf stream, const void* buffer, uLong size) {
    Io* io = static_cast<Io*>(stream);
    if (io->discard) {
        return 0;
    }
    const std::size_t written = std::fwrite(buffer, 1, size, io->file);
    if (written != size) {
        NoteError(*io);
    }
    return written;
}

ZPOS64_T ZCALLBACK TellStream(voidpf, voidpf stream) {
    Io* io = static_cast<Io*>(stream);
    const off_t position = io->discard ? -1 : ftello(io->file);
    return static_cast<ZPOS64_T>(position);
}

long ZCALLBACK SeekStream(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    Io* io = static_cast<Io*>(stream);
    const int whence = origin == ZLIB_FILEFUNC_SEEK_CUR   ? SEEK_CUR
                       : origin == ZLIB_FILEFUNC_SEEK_END ? SEEK_END
                                                          : SEEK_SET;
    if (io->discard || offset > static_cast<ZPOS64_T>(LLONG_MAX)) {
        return -1;
    }
    if (fseeko(io->file, static_cast<off_t>(offset), whence) != 0) {
        NoteError(*io);
        return -1;
    }
    return 0;
}

// The owner of the stream closes it.
int ZCALLBACK CloseStream(voidpf, voidpf) {
    return 0;
}

int ZCALLBACK StreamError(voidpf, voidpf stream) {
    Io* io = static_cast<Io*>(stream);
    return io->discard || std::ferror(io->file) != 0;
}

zip_fileinfo EntryInfo(std::time_t modified) {
    zip_fileinfo info{};
    const ZipDate date = ZipDateOf(modified);
    info.tmz_date.tm_year = static_cast<uInt>(date.year);
    info.tmz_date.tm_mon = static_cast<uInt>(date.month - 1);
    info.tmz_date.tm_mday = static_cast<uInt>(date.day);
    info.tmz_date.tm_hour = static_cast<uInt>(date.hour);
    info.tmz_date.tm_min = static_cast<uInt>(date.minute);
    info.tmz_date.tm_sec = static_cast<uInt>(date.second);
    info.external_fa = kRegularFileMode << 16;
    return info;
}

}  // namespace

CZipEntryWriter::CZipEntryWriter(std::FILE* file) {
    m_io.file = file;
}

CZipEntryWriter::~CZipEntryWriter() {
    Drop();
}

bool CZipEntryWriter::Begin(const std::string& name, int level, std::time_t modified) {
    if (m_pZip != nullptr || m_io.file == nullptr) {
        return false;
    }
    zlib_filefunc64_def io{};
    io.zopen64_file = OpenStream;
    io.zread_file = ReadStream;
    io.zwrite_file = WriteStream;
    io.ztell64_file = TellStream;
    io.zseek64_file = SeekStream;
    io.zclose_file = CloseStream;
    io.zerror_file = StreamError;
    io.opaque = &m_io;
    m_pZip = zipOpen2_64(name.c_str(), APPEND_STATUS_CREATE, nullptr, &io);
    if (m_pZip == nullptr) {
        m_bGood = false;
        return false;
    }
    m_nLevel = level;
    m_nModified = modified;
    return OpenEntry(name);
}

bool CZipEntryWriter::OpenEntry(const std::string& name) {
    const zip_fileinfo info = EntryInfo(m_nModified);
    // Raw: the pieces are deflated already. Zip64: the size is not known yet, so the local
    // header keeps room for 64-bit sizes.
    constexpr int kRaw = 1;
    constexpr int kZip64 = 1;
    const int opened = zipOpenNewFileInZip4_64(
        m_pZip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, m_nLevel, kRaw,
        -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, kVersionMadeBy, 0, kZip64);
    m_nLength = 0;
    m_nCrc = 0;
    m_bGood = opened == ZIP_OK;
    return m_bGood;
}

bool CZipEntryWriter::Next(const std::string& name) {
    if (m_pZip == nullptr) {
        return false;
    }
    if (!m_bGood || !WriteRaw(kDeflateFinalBlock)) {
        Drop();
        return false;
    }
    m_bGood = zipCloseFileInZipRaw64(m_pZip, m_nLength, m_nCrc) == ZIP_OK && OpenEntry(name);
    return m_bGood;
}

bool CZipEntryWriter::Append(std::string_view deflated, std::uint32_t crc, std::uint64_t length) {
    if (m_pZip == nullptr || !WriteRaw(deflated)) {
        m_bGood = false;
        return false;
    }
    m_nCrc = CombineCrc(m_nCrc, crc, length);
    m_nLength += length;
    return true;
}

bool CZipEntryWriter::WriteRaw(std::string_view bytes) {
    while (!bytes.empty() && m_bGood) {
        const std::size_t piece = std::min(bytes.size(), kMaxWrite);
        m_bGood = zipWriteInFileInZip(m_pZip, bytes.data(), static_cast<unsigned>(piece)) == ZIP_OK;
        bytes.remove_prefix(piece);
    }
    return m_bGood;
}

bool CZipEntryWriter::WriteStored(const ZipStoredFile& file) {
    const zip_fileinfo info = EntryInfo(m_nModified);
    constexpr int kStored = 0;
    bool good =
        zipOpenNewFileInZip4_64(m_pZip, file.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                kStored, 0, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                                nullptr, 0, kVersionMadeBy, 0, 0) == ZIP_OK;
    good = good && zipWriteInFileInZip(m_pZip, file.bytes.data(),
                                       static_cast<unsigned>(file.bytes.size())) == ZIP_OK;
    return zipCloseFileInZip(m_pZip) == ZIP_OK && good;
}

bool CZipEntryWriter::Finish(const std::vector<ZipStoredFile>& stored) {
    if (m_pZip == nullptr) {
        return false;
    }
    if (!m_bGood || !WriteRaw(kDeflateFinalBlock)) {
        Drop();
        return false;
    }
    m_bGood = zipCloseFileInZipRaw64(m_pZip, m_nLength, m_nCrc) == ZIP_OK;
    for (const ZipStoredFile& file : stored) {
        m_bGood = m_bGood && WriteStored(file);
    }
    const bool closed = zipClose(m_pZip, nullptr) == ZIP_OK;
    m_pZip = nullptr;
    m_bGood = m_bGood && closed && std::ferror(m_io.file) == 0;
    return m_bGood;
}

// minizip has no way to abandon an archive: it is closed with every write refused, which
// frees its memory and leaves the stream as it was.
void CZipEntryWriter::Drop() {
    if (m_pZip != nullptr) {
        m_io.discard = true;
        zipClose(m_pZip, nullptr);
        m_pZip = nullptr;
    }
    m_bGood = false;
}
