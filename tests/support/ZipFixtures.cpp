/*
 * Writes zip archives with minizip and plants at most one fault in each entry. WriteEntry produces
 * most faults while adding the entry: encryption through a password, wrong sizes and CRCs through
 * minizip's raw mode, where the caller supplies those values. An unknown method is set only after
 * the archive is closed, when WriteZip reads the file back, lets SetMethod patch the headers and
 * writes it again.
 */
#include "tests/support/ZipFixtures.h"

#include <minizip/zip.h>
#include <zlib.h>

#include <stdexcept>

#include "platform/AsciiCase.h"
#include "tests/support/TempDir.h"

namespace testsupport {

namespace {

constexpr int kUnknownMethod = 14;

// Negative window bits leave out the zlib header and trailer, since a zip member holds a bare
// deflate stream. The buffer has deflateBound's size, so one call with Z_FINISH can complete the
// stream.
std::string RawDeflate(const std::string& bytes) {
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8,
                     Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflateInit2");
    }
    std::string out(deflateBound(&stream, bytes.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// Months count from 0 here, so 0 is January. Zip times have two-second steps, which the even 6
// survives. The fields must stay in agreement with kZipEntryTime.
zip_fileinfo EntryInfo() {
    zip_fileinfo info{};
    info.tmz_date.tm_year = 2020;
    info.tmz_date.tm_mon = 0;
    info.tmz_date.tm_mday = 2;
    info.tmz_date.tm_hour = 3;
    info.tmz_date.tm_min = 4;
    info.tmz_date.tm_sec = 6;
    return info;
}

uLong Crc(const std::string& bytes) {
    return crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size()));
}

// minizip writes no method of its own choosing: the entry goes in stored, and its method is
// changed in its local header and its directory entry afterwards.
void SetMethod(std::string& archive, const std::string& name, int method) {
    // Each signature is paired with the length of its fixed header, after which the name begins;
    // methodAt holds the offset of the method in the same order.
    const std::pair<const char*, std::size_t> headers[] = {{"PK\x03\x04", 30}, {"PK\x01\x02", 46}};
    const std::size_t methodAt[] = {8, 10};
    for (std::size_t kind = 0; kind < 2; ++kind) {
        for (std::size_t at = archive.find(headers[kind].first); at != std::string::npos;
             at = archive.find(headers[kind].first, at + 1)) {
            if (archive.compare(at + headers[kind].second, name.size(), name) == 0) {
                archive[at + methodAt[kind]] = static_cast<char>(method);
                // The method is a 16-bit field with its low byte first, so clearing the high byte
                // limits method to values that fit in one byte.
                archive[at + methodAt[kind] + 1] = 0;
            }
        }
    }
}

void WriteEntry(zipFile zip, const ZipEntry& entry, bool zip64) {
    const zip_fileinfo info = EntryInfo();
    // In raw mode minizip stores the bytes as given and takes size and CRC from the closing call;
    // otherwise it works them out itself, leaving no place for a wrong value.
    const bool raw = entry.fault != ZipFault::None && entry.fault != ZipFault::Encrypted &&
                     entry.fault != ZipFault::UnknownMethod;
    const int method = entry.stored || entry.fault == ZipFault::UnknownMethod ? 0 : Z_DEFLATED;
    const char* password = entry.fault == ZipFault::Encrypted ? "secret" : nullptr;
    // The CRC is passed up front because minizip needs it for the encryption header when there is
    // a password.
    if (zipOpenNewFileInZip4_64(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                method, Z_DEFAULT_COMPRESSION, raw ? 1 : 0, -MAX_WBITS, 8,
                                Z_DEFAULT_STRATEGY, password, Crc(entry.bytes), 0, 0,
                                zip64 ? 1 : 0) != ZIP_OK) {
        throw std::runtime_error("cannot add " + entry.name);
    }
    // Raw data must already be in the form the method declares, so it is deflated here; a stored
    // entry goes in unchanged.
    const std::string data = raw && method == Z_DEFLATED ? RawDeflate(entry.bytes) : entry.bytes;
    if (!data.empty() &&
        zipWriteInFileInZip(zip, data.data(), static_cast<unsigned>(data.size())) != ZIP_OK) {
        throw std::runtime_error("cannot write " + entry.name);
    }
    if (!raw) {
        zipCloseFileInZip(zip);
        return;
    }
    std::uint64_t size = entry.bytes.size();
    uLong crc = Crc(entry.bytes);
    // For 5 bytes the recorded size becomes 6 or 4. SizeSmaller needs a non-empty entry, as the
    // unsigned size would wrap below 0.
    if (entry.fault == ZipFault::SizeLarger) {
        ++size;
    } else if (entry.fault == ZipFault::SizeSmaller) {
        --size;
    } else if (entry.fault == ZipFault::BadCrc) {
        // Flipping one bit guarantees a value different from the real CRC.
        crc ^= 1U;
    }
    zipCloseFileInZipRaw64(zip, size, crc);
}

}  // namespace

void WriteZip(const std::string& path, const std::vector<ZipEntry>& entries, bool zip64) {
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (zip == nullptr) {
        throw std::runtime_error("cannot create " + path);
    }
    for (const ZipEntry& entry : entries) {
        WriteEntry(zip, entry, zip64);
    }
    if (zipClose(zip, nullptr) != ZIP_OK) {
        throw std::runtime_error("cannot close " + path);
    }
    // The directory is written by zipClose, so the headers can be patched only from here on.
    std::string bytes = ReadFileBytes(path);
    for (const ZipEntry& entry : entries) {
        if (entry.fault == ZipFault::UnknownMethod) {
            SetMethod(bytes, entry.name, kUnknownMethod);
        }
    }
    WriteFileBytes(path, bytes);
}

std::vector<ZipEntry> ShapefileEntries(const std::string& base, const std::string& folderAndName,
                                       const std::vector<std::string>& extensions) {
    std::vector<ZipEntry> entries;
    for (const std::string& extension : extensions) {
        // The extension is lowered for the disk name only: ".SHP" reads base + ".shp" but stays
        // ".SHP" in the archive.
        entries.push_back(
            ZipEntry{folderAndName + extension, ReadFileBytes(base + ascii::Lower(extension))});
    }
    return entries;
}

}  // namespace testsupport
