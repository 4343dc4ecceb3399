#include "regions/ShapeIndex.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "io/PositionalIo.h"
#include "platform/ErrorText.h"
#include "regions/ShapeSpill.h"

namespace regions {

namespace {

constexpr std::size_t kBlock = std::size_t{4} << 20;

// Reads the spill in large blocks and hands out the bytes a value at a time.
class CSpillReader {
public:
    explicit CSpillReader(int fd) : m_fd(fd) {}

    // The next count bytes, valid until the next call; null at the end or on an error.
    const char* Take(std::size_t count) {
        if (m_buffer.size() - m_nPos < count && !Fill(count)) {
            return nullptr;
        }
        const char* data = m_buffer.data() + m_nPos;
        m_nPos += count;
        m_nOffset += count;
        return data;
    }
    std::uint64_t Offset() const { return m_nOffset; }
    bool AtEnd() { return m_nPos == m_buffer.size() && !Fill(1); }
    int Error() const { return m_nError; }

private:
    bool Fill(std::size_t count) {
        m_buffer.erase(0, m_nPos);
        m_nPos = 0;
        while (m_buffer.size() < count) {
            const std::size_t old = m_buffer.size();
            const std::size_t want = std::max(kBlock, count - old);
            m_buffer.resize(old + want);
            const std::int64_t got =
                io::ReadFullyAt(m_fd, m_nOffset + old, m_buffer.data() + old, want);
            if (got < 0) {
                m_nError = errno;
                m_buffer.resize(old);
                return false;
            }
            m_buffer.resize(old + static_cast<std::size_t>(got));
            if (got == 0) {
                return false;
            }
        }
        return true;
    }

    int m_fd;
    std::string m_buffer;
    std::size_t m_nPos = 0;
    std::uint64_t m_nOffset = 0;
    int m_nError = 0;
};

// The same over the spill mapped into memory: no copy of its bytes.
class CMappedReader {
public:
    explicit CMappedReader(std::string_view bytes) : m_bytes(bytes) {}

    const char* Take(std::size_t count) {
        if (m_bytes.size() - m_nOffset < count) {
            return nullptr;
        }
        const char* data = m_bytes.data() + m_nOffset;
        m_nOffset += count;
        return data;
    }
    std::uint64_t Offset() const { return m_nOffset; }
    bool AtEnd() const { return m_nOffset == m_bytes.size(); }
    int Error() const { return 0; }

private:
    std::string_view m_bytes;
    std::size_t m_nOffset = 0;
};

// The next value of a reader's bytes, as the spill stores it.
template <typename Reader, typename T>
bool TakeValue(Reader& reader, T& value) {
    const char* data = reader.Take(sizeof value);
    if (data != nullptr) {
        std::memcpy(&value, data, sizeof value);
    }
    return data != nullptr;
}

void Extend(ShapeEntry& entry, const double* x, const double* y, std::int32_t count) {
    for (std::int32_t i = 0; i < count; ++i) {
        double vx = 0;
        double vy = 0;
        std::memcpy(&vx, x + i, sizeof vx);
        std::memcpy(&vy, y + i, sizeof vy);
        entry.minX = std::min(entry.minX, vx);
        entry.maxX = std::max(entry.maxX, vx);
        entry.minY = std::min(entry.minY, vy);
        entry.maxY = std::max(entry.maxY, vy);
    }
}

// Reads one record's body after its tag, up to and with its end tag.
template <typename Reader>
bool IndexRecord(Reader& reader, ShapeEntry& entry) {
    std::uint32_t headLength = 0;
    std::int32_t shapeType = 0;
    if (!TakeValue(reader, entry.index) || !TakeValue(reader, shapeType) ||
        !TakeValue(reader, headLength) || reader.Take(headLength) == nullptr) {
        return false;
    }
    entry.headBytes = headLength;
    constexpr double kInf = std::numeric_limits<double>::infinity();
    entry.minX = entry.minY = kInf;
    entry.maxX = entry.maxY = -kInf;
    char tag = 0;
    while (TakeValue(reader, tag)) {
        if (tag == kTagEnd) {
            if (entry.vertices == 0) {
                entry.minX = entry.minY = entry.maxX = entry.maxY = 0;
            }
            return true;
        }
        if (tag == kTagPart || tag == kTagOutline) {
            continue;
        }
        if (tag == kTagHeight || tag == kTagCell) {
            const std::size_t size = tag == kTagHeight ? sizeof(double) : 3 * sizeof(std::int32_t);
            if (reader.Take(size) == nullptr) {
                return false;
            }
            continue;
        }
        std::int32_t count = 0;
        if ((tag != kTagVertices && tag != kTagVerticesZ) || !TakeValue(reader, count) ||
            count < 0) {
            return false;
        }
        const std::size_t bytes = sizeof(double) * static_cast<std::size_t>(count);
        const char* data = reader.Take(bytes * (tag == kTagVerticesZ ? 3 : 2));
        if (data == nullptr) {
            return false;
        }
        Extend(entry, reinterpret_cast<const double*>(data),
               reinterpret_cast<const double*>(data + bytes), count);
        entry.vertices += count;
    }
    return false;
}

template <typename Reader>
bool IndexRecords(Reader& reader, std::vector<ShapeEntry>& entries, std::string& reason) {
    while (!reader.AtEnd()) {
        ShapeEntry entry;
        entry.offset = reader.Offset();
        char tag = 0;
        if (!TakeValue(reader, tag) || tag != kTagRecord || !IndexRecord(reader, entry)) {
            reason = reader.Error() != 0 ? ErrorText(reader.Error())
                                         : "the temporary copy of the shapes is damaged";
            return false;
        }
        entry.length = reader.Offset() - entry.offset;
        entries.push_back(entry);
    }
    if (reader.Error() != 0) {
        reason = ErrorText(reader.Error());
        return false;
    }
    return true;
}

}  // namespace

bool IndexSpill(int fd, std::vector<ShapeEntry>& entries, std::string& reason) {
    CSpillReader reader(fd);
    return IndexRecords(reader, entries, reason);
}

bool IndexSpill(std::string_view bytes, std::vector<ShapeEntry>& entries, std::string& reason) {
    CMappedReader reader(bytes);
    return IndexRecords(reader, entries, reason);
}

bool ReadSpill(int fd, std::uint64_t offset, std::uint64_t length, std::string& out) {
    out.resize(length);
    return io::ReadFullyAt(fd, offset, out.data(), length) == static_cast<std::int64_t>(length);
}

}  // namespace regions
