#include "regions/ShapeIndex.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <numeric>

#include "io/PositionalIo.h"
#include "platform/ErrorText.h"
#include "regions/RunTasks.h"
#include "regions/SpillCodec.h"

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
            const outcome::Result<std::size_t> got =
                io::ReadFullyAt(m_fd, m_nOffset + old, m_buffer.data() + old, want);
            if (!got) {
                m_nError = got.Error().error;
                m_buffer.resize(old);
                return false;
            }
            m_buffer.resize(old + got.Value());
            if (got.Value() == 0) {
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
    // From offset on, to the end of bytes.
    CMappedReader(std::string_view bytes, std::size_t offset) : m_bytes(bytes), m_nOffset(offset) {}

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

// Takes a record's bounds, vertex count and head size from what DecodeRecord reads.
class CEntryFiller {
public:
    explicit CEntryFiller(ShapeEntry& entry) : m_entry(entry) {
        constexpr double kInf = std::numeric_limits<double>::infinity();
        m_entry.minX = m_entry.minY = kInf;
        m_entry.maxX = m_entry.maxY = -kInf;
    }

    void Head(std::int32_t index, std::int32_t /*shapeType*/, SpillHead head) {
        m_entry.index = index;
        m_entry.headBytes = static_cast<std::uint32_t>(head.text.size());
    }
    void Height(double /*height*/) {}
    void Cell(std::int32_t /*level*/, std::uint32_t /*column*/, std::uint32_t /*row*/) {}
    void Outline() {}
    void Part() {}
    void Vertices(const SpilledVertices& batch) {
        for (std::int32_t i = 0; i < batch.count; ++i) {
            double vx = 0;
            double vy = 0;
            std::memcpy(&vx, batch.x + i * sizeof(double), sizeof vx);
            std::memcpy(&vy, batch.y + i * sizeof(double), sizeof vy);
            m_entry.minX = std::min(m_entry.minX, vx);
            m_entry.maxX = std::max(m_entry.maxX, vx);
            m_entry.minY = std::min(m_entry.minY, vy);
            m_entry.maxY = std::max(m_entry.maxY, vy);
        }
        m_entry.vertices += batch.count;
    }

private:
    ShapeEntry& m_entry;
};

template <typename Reader>
bool IndexRecord(Reader& reader, ShapeEntry& entry) {
    CEntryFiller filler(entry);
    if (!DecodeRecord(reader, filler)) {
        return false;
    }
    // A record without vertices has empty bounds at the origin.
    if (entry.vertices == 0) {
        entry.minX = entry.minY = entry.maxX = entry.maxY = 0;
    }
    return true;
}

// Reads the records up to the reader's end, handing each entry to add. A failure on a damaged
// stream or a read error.
template <typename Reader, typename Add>
outcome::Status IndexRecords(Reader& reader, const Add& add) {
    while (!reader.AtEnd()) {
        ShapeEntry entry;
        entry.offset = reader.Offset();
        if (!IndexRecord(reader, entry)) {
            if (reader.Error() != 0) {
                return outcome::Failure{ErrorText(reader.Error()), reader.Error()};
            }
            return outcome::Failure{"the temporary copy of the shapes is damaged"};
        }
        entry.length = reader.Offset() - entry.offset;
        add(entry);
    }
    if (reader.Error() != 0) {
        return outcome::Failure{ErrorText(reader.Error()), reader.Error()};
    }
    return {};
}

template <typename Reader>
outcome::Status IndexRecords(Reader& reader, std::vector<ShapeEntry>& entries) {
    return IndexRecords(reader, [&](const ShapeEntry& e) { entries.push_back(e); });
}

// Counts the records of the reader's bytes, looking at their tags alone.
class CRecordCounter {
public:
    void Head(std::int32_t /*index*/, std::int32_t /*shapeType*/, SpillHead /*head*/) {}
    void Height(double /*height*/) {}
    void Cell(std::int32_t /*level*/, std::uint32_t /*column*/, std::uint32_t /*row*/) {}
    void Outline() {}
    void Part() {}
    void Vertices(const SpilledVertices& /*batch*/) {}
};

bool CountRecords(CMappedReader& reader, std::size_t& count) {
    CRecordCounter counter;
    for (count = 0; !reader.AtEnd(); ++count) {
        if (!DecodeRecord(reader, counter)) {
            return false;
        }
    }
    return true;
}

}  // namespace

outcome::Status IndexSpill(int fd, std::vector<ShapeEntry>& entries) {
    CSpillReader reader(fd);
    return IndexRecords(reader, entries);
}

outcome::Status IndexSpill(std::string_view bytes, std::vector<ShapeEntry>& entries,
                           const std::vector<std::uint64_t>& starts, unsigned workers) {
    // Side by side the records are gone through twice (counted, then read): on two workers or
    // fewer one pass alone is as quick.
    if (workers <= 2) {
        CMappedReader reader(bytes, 0);
        return IndexRecords(reader, entries);
    }
    // Ranges of the spill from one start to another, up to a few a worker, read side by side;
    // their entries go in the order of the ranges, as one pass would find them.
    std::vector<std::uint64_t> bounds{0};
    const std::size_t ranges = std::min<std::size_t>(starts.size(), std::size_t{4} * workers);
    for (std::size_t r = 1; r < ranges; ++r) {
        const std::uint64_t start = starts[starts.size() * r / ranges];
        if (start > bounds.back() && start < bytes.size()) {
            bounds.push_back(start);
        }
    }
    bounds.push_back(bytes.size());
    // Each range's records counted first, so that every range writes its entries in place:
    // entries of their own would each be grown through fresh memory, which the workers would
    // fault in against each other.
    const std::size_t count = bounds.size() - 1;
    std::vector<std::size_t> firsts(count + 1, 0);
    std::vector<char> whole(count, 0);
    RunTasks(count, workers, [&](std::size_t r) {
        CMappedReader reader(bytes.substr(0, bounds[r + 1]), bounds[r]);
        whole[r] = CountRecords(reader, firsts[r + 1]) ? 1 : 0;
    });
    if (std::find(whole.begin(), whole.end(), 0) != whole.end()) {
        CMappedReader reader(bytes, 0);
        return IndexRecords(reader, entries);
    }
    std::partial_sum(firsts.begin(), firsts.end(), firsts.begin());
    const std::size_t before = entries.size();
    entries.resize(before + firsts.back());
    RunTasks(count, workers, [&](std::size_t r) {
        CMappedReader reader(bytes.substr(0, bounds[r + 1]), bounds[r]);
        ShapeEntry* next = entries.data() + before + firsts[r];
        // Counted whole above: the range reads as it did then.
        (void)IndexRecords(reader, [&](const ShapeEntry& e) { *next++ = e; });
    });
    return {};
}

bool ReadSpill(int fd, std::uint64_t offset, std::uint64_t length, std::string& out) {
    out.resize(length);
    const outcome::Result<std::size_t> got = io::ReadFullyAt(fd, offset, out.data(), length);
    return got && got.Value() == length;
}

}  // namespace regions
