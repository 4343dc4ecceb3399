#include "archive/ZipArchive.h"

#include <minizip/unzip.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <memory>

namespace archive {

namespace {

constexpr std::size_t kBufferBytes = std::size_t{256} * 1024;

unzFile Zip(void* handle) {
    return static_cast<unzFile>(handle);
}

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

// Nothing is extracted, yet a name that would climb out of a folder or start at the root is a
// sign of a hostile archive, and refused as unzip refuses it.
bool IsUnsafeName(const std::string& name) {
    if (!name.empty() && IsSeparator(name.front())) {
        return true;
    }
    if (name.size() >= 2 && name[1] == ':') {
        return true;
    }
    std::size_t begin = 0;
    while (begin <= name.size()) {
        std::size_t end = begin;
        while (end < name.size() && !IsSeparator(name[end])) {
            ++end;
        }
        if (name.compare(begin, end - begin, "..") == 0 && end - begin == 2) {
            return true;
        }
        begin = end + 1;
    }
    return false;
}

// Zip times are wall-clock times without a zone: read as UTC, the same on every machine.
std::time_t MemberTime(const tm_unz& date) {
    std::tm time{};
    time.tm_year = static_cast<int>(date.tm_year) - 1900;
    time.tm_mon = static_cast<int>(date.tm_mon);
    time.tm_mday = static_cast<int>(date.tm_mday);
    time.tm_hour = static_cast<int>(date.tm_hour);
    time.tm_min = static_cast<int>(date.tm_min);
    time.tm_sec = static_cast<int>(date.tm_sec);
    return timegm(&time);
}

bool WriteAll(int fd, const unsigned char* bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t written = write(fd, bytes, count);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
    return true;
}

// Inflates the raw deflate stream of one member, checking that it ends exactly where the
// directory says the packed and unpacked data end.
class CInflater {
public:
    CInflater() { m_bReady = inflateInit2(&m_stream, -MAX_WBITS) == Z_OK; }
    ~CInflater() {
        if (m_bReady) {
            inflateEnd(&m_stream);
        }
    }
    CInflater(const CInflater&) = delete;
    CInflater& operator=(const CInflater&) = delete;

    bool Ready() const { return m_bReady; }
    bool Ended() const { return m_bEnded; }
    // Inflates the packed bytes in into out, calling write for each piece; Damaged for a bad
    // stream, SizeMismatch for bytes past its end or more output than size.
    template <typename Write>
    ZipStatus Feed(unsigned char* in, std::size_t count, unsigned char* out, std::uint64_t size,
                   std::uint64_t& produced, Write&& write) {
        m_stream.next_in = in;
        m_stream.avail_in = static_cast<uInt>(count);
        while (m_stream.avail_in > 0) {
            if (m_bEnded) {
                return ZipStatus::SizeMismatch;
            }
            m_stream.next_out = out;
            m_stream.avail_out = static_cast<uInt>(kBufferBytes);
            const int result = inflate(&m_stream, Z_NO_FLUSH);
            if (result != Z_OK && result != Z_STREAM_END) {
                return ZipStatus::Damaged;
            }
            m_bEnded = result == Z_STREAM_END;
            const std::size_t piece = kBufferBytes - m_stream.avail_out;
            produced += piece;
            if (produced > size) {
                return ZipStatus::SizeMismatch;
            }
            if (!write(out, piece)) {
                return ZipStatus::WriteFailed;
            }
        }
        return ZipStatus::Ok;
    }

private:
    z_stream m_stream{};
    bool m_bReady = false;
    bool m_bEnded = false;
};

}  // namespace

CZipArchive::~CZipArchive() {
    if (m_pZip != nullptr) {
        unzClose(Zip(m_pZip));
    }
}

ZipStatus CZipArchive::Open(const std::string& path) {
    m_pZip = unzOpen64(path.c_str());
    if (m_pZip == nullptr) {
        return ZipStatus::NotZip;
    }
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(Zip(m_pZip), &global) != UNZ_OK) {
        return ZipStatus::NotZip;
    }
    if (global.number_entry > kMaxMembers) {
        return ZipStatus::TooManyMembers;
    }
    return ReadDirectory();
}

ZipStatus CZipArchive::ReadDirectory() {
    int result = unzGoToFirstFile(Zip(m_pZip));
    while (result == UNZ_OK) {
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(Zip(m_pZip), &info, nullptr, 0, nullptr, 0, nullptr, 0) !=
            UNZ_OK) {
            return ZipStatus::NotZip;
        }
        ZipMember member;
        member.name.resize(info.size_filename);
        unz64_file_pos position{};
        if (unzGetCurrentFileInfo64(Zip(m_pZip), &info, member.name.data(), info.size_filename,
                                    nullptr, 0, nullptr, 0) != UNZ_OK ||
            unzGetFilePos64(Zip(m_pZip), &position) != UNZ_OK) {
            return ZipStatus::NotZip;
        }
        if (IsUnsafeName(member.name)) {
            m_strBadMember = member.name;
            return ZipStatus::UnsafeName;
        }
        member.position = position.pos_in_zip_directory;
        member.entryNumber = position.num_of_file;
        member.size = info.uncompressed_size;
        member.packedSize = info.compressed_size;
        member.crc = static_cast<std::uint32_t>(info.crc);
        member.method = static_cast<int>(info.compression_method);
        member.encrypted = (info.flag & 1U) != 0;
        member.modified = MemberTime(info.tmu_date);
        m_members.push_back(std::move(member));
        if (m_members.size() > kMaxMembers) {
            return ZipStatus::TooManyMembers;
        }
        result = unzGoToNextFile(Zip(m_pZip));
    }
    return result == UNZ_END_OF_LIST_OF_FILE ? ZipStatus::Ok : ZipStatus::NotZip;
}

ZipStatus CZipArchive::Unpack(const ZipMember& member, int fd) {
    m_strBadMember = member.name;
    if (member.encrypted) {
        return ZipStatus::Encrypted;
    }
    if (member.method != 0 && member.method != Z_DEFLATED) {
        return ZipStatus::UnknownMethod;
    }
    if (member.method == 0 && member.size != member.packedSize) {
        return ZipStatus::SizeMismatch;
    }
    const unz64_file_pos position{member.position, member.entryNumber};
    int method = 0;
    int level = 0;
    if (unzGoToFilePos64(Zip(m_pZip), &position) != UNZ_OK ||
        unzOpenCurrentFile2(Zip(m_pZip), &method, &level, 1) != UNZ_OK) {
        return ZipStatus::CutShort;
    }
    const ZipStatus status = Copy(member, fd);
    unzCloseCurrentFile(Zip(m_pZip));
    if (status == ZipStatus::Ok) {
        m_strBadMember.clear();
    }
    return status;
}

// minizip hands over the packed bytes as stored (raw), so that the inflation can tell data
// that ends early or runs on from what the directory says.
ZipStatus CZipArchive::Copy(const ZipMember& member, int fd) {
    const auto in = std::make_unique<unsigned char[]>(kBufferBytes);
    const auto out = std::make_unique<unsigned char[]>(kBufferBytes);
    CInflater inflater;
    if (!inflater.Ready()) {
        errno = ENOMEM;
        return ZipStatus::WriteFailed;
    }
    uLong crc = crc32(0, nullptr, 0);
    std::uint64_t produced = 0;
    const auto write = [&crc, fd](const unsigned char* bytes, std::size_t count) {
        crc = crc32(crc, bytes, static_cast<uInt>(count));
        return WriteAll(fd, bytes, count);
    };
    for (;;) {
        const int read = unzReadCurrentFile(Zip(m_pZip), in.get(), kBufferBytes);
        if (read < 0) {
            return ZipStatus::CutShort;
        }
        if (read == 0) {
            break;
        }
        const auto count = static_cast<std::size_t>(read);
        ZipStatus status = ZipStatus::Ok;
        if (member.method == 0) {
            produced += count;
            status = write(in.get(), count) ? ZipStatus::Ok : ZipStatus::WriteFailed;
        } else {
            status = inflater.Feed(in.get(), count, out.get(), member.size, produced, write);
        }
        if (status != ZipStatus::Ok) {
            return status;
        }
    }
    if (produced != member.size || (member.method != 0 && !inflater.Ended())) {
        return ZipStatus::SizeMismatch;
    }
    return crc == member.crc ? ZipStatus::Ok : ZipStatus::Damaged;
}

std::string ZipStatusText(ZipStatus status) {
    switch (status) {
        case ZipStatus::Ok:
            break;
        case ZipStatus::NotZip:
            return "not a zip archive, or one cut short";
        case ZipStatus::TooManyMembers:
            return "more than " + std::to_string(kMaxMembers) + " members";
        case ZipStatus::UnsafeName:
            return "a name that leaves the archive's folders ('..' or an absolute path)";
        case ZipStatus::Encrypted:
            return "encrypted, which is not read";
        case ZipStatus::UnknownMethod:
            return "compressed by a method that is not read (only stored and deflated are)";
        case ZipStatus::SizeMismatch:
            return "its data is not the size the archive's directory gives";
        case ZipStatus::Damaged:
            return "its data is damaged (a bad deflate stream or CRC)";
        case ZipStatus::CutShort:
            return "its data is cut short";
        case ZipStatus::WriteFailed:
            return "cannot unpack it";
    }
    return {};
}

}  // namespace archive
