#include "archive/ZipArchive.h"

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>
#include <minizip/unzip.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

namespace archive {

namespace {

constexpr std::size_t kBufferBytes = std::size_t{256} * 1024;
constexpr int kStored = 0;
constexpr int kDeflated = 8;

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

// Inflates the raw deflate stream of one member with ISA-L (about three times zlib's speed),
// checking that it ends where the directory says the unpacked data ends.
class CInflater {
public:
    CInflater() : m_pState(std::make_unique<inflate_state>()) {
        isal_inflate_init(m_pState.get());
        m_pState->crc_flag = ISAL_DEFLATE;
    }

    bool Ended() const { return m_bEnded; }
    // Inflates the packed bytes in into out, calling write for each piece; Damaged for a bad
    // stream, SizeMismatch for bytes past its end or more output than size.
    template <typename Write>
    ZipStatus Feed(unsigned char* in, std::size_t count, unsigned char* out, std::uint64_t size,
                   std::uint64_t& produced, Write&& write) {
        inflate_state& state = *m_pState;
        state.next_in = in;
        state.avail_in = static_cast<std::uint32_t>(count);
        for (;;) {
            if (m_bEnded) {
                return state.avail_in == 0 ? ZipStatus::Ok : ZipStatus::SizeMismatch;
            }
            state.next_out = out;
            state.avail_out = static_cast<std::uint32_t>(kBufferBytes);
            if (isal_inflate(&state) != ISAL_DECOMP_OK) {
                return ZipStatus::Damaged;
            }
            m_bEnded = state.block_state == ISAL_BLOCK_FINISH;
            const std::size_t piece = kBufferBytes - state.avail_out;
            produced += piece;
            if (produced > size) {
                return ZipStatus::SizeMismatch;
            }
            if (piece > 0 && !write(out, piece)) {
                return ZipStatus::WriteFailed;
            }
            // Output left room and all input is taken: the stream waits for more.
            if (state.avail_in == 0 && state.avail_out > 0) {
                return ZipStatus::Ok;
            }
        }
    }

private:
    std::unique_ptr<inflate_state> m_pState;  // tens of KiB: on the heap
    bool m_bEnded = false;
};

}  // namespace

CZipArchive::~CZipArchive() {
    if (m_pZip != nullptr) {
        unzClose(Zip(m_pZip));
    }
}

ZipStatus CZipArchive::Open(const std::string& path) {
    if (!m_archive.Open(path)) {
        return ZipStatus::NotZip;
    }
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
    if (member.method != kStored && member.method != kDeflated) {
        return ZipStatus::UnknownMethod;
    }
    if (member.method == kStored && member.size != member.packedSize) {
        return ZipStatus::SizeMismatch;
    }
    const unz64_file_pos position{member.position, member.entryNumber};
    int method = 0;
    int level = 0;
    if (unzGoToFilePos64(Zip(m_pZip), &position) != UNZ_OK ||
        unzOpenCurrentFile2(Zip(m_pZip), &method, &level, 1) != UNZ_OK) {
        return ZipStatus::CutShort;
    }
    // minizip has read the member's local header; its data is read in large blocks here,
    // which minizip would copy byte by byte.
    const std::uint64_t dataAt = unzGetCurrentFileZStreamPos64(Zip(m_pZip));
    unzCloseCurrentFile(Zip(m_pZip));
    const ZipStatus status = Copy(member, dataAt, fd);
    if (status == ZipStatus::Ok) {
        m_strBadMember.clear();
    }
    return status;
}

// The packed bytes are read as stored, so that the inflation can tell data that ends early or
// runs on from what the directory says.
ZipStatus CZipArchive::Copy(const ZipMember& member, std::uint64_t dataAt, int fd) {
    if (dataAt > m_archive.Size() || member.packedSize > m_archive.Size() - dataAt) {
        return ZipStatus::CutShort;
    }
    const auto in = std::make_unique<unsigned char[]>(kBufferBytes);
    const auto out = std::make_unique<unsigned char[]>(kBufferBytes);
    CInflater inflater;
    std::uint32_t crc = 0;
    std::uint64_t produced = 0;
    const auto write = [&crc, fd](const unsigned char* bytes, std::size_t count) {
        crc = crc32_gzip_refl(crc, bytes, static_cast<std::uint64_t>(count));
        return WriteAll(fd, bytes, count);
    };
    for (std::uint64_t done = 0; done < member.packedSize;) {
        const auto count = static_cast<std::size_t>(
            std::min<std::uint64_t>(kBufferBytes, member.packedSize - done));
        if (!m_archive.ReadAt(dataAt + done, in.get(), count)) {
            return ZipStatus::CutShort;
        }
        done += count;
        ZipStatus status = ZipStatus::Ok;
        if (member.method == kStored) {
            produced += count;
            status = write(in.get(), count) ? ZipStatus::Ok : ZipStatus::WriteFailed;
        } else {
            status = inflater.Feed(in.get(), count, out.get(), member.size, produced, write);
        }
        if (status != ZipStatus::Ok) {
            return status;
        }
    }
    if (produced != member.size || (member.method != kStored && !inflater.Ended())) {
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
