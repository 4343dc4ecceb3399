#include "engine/ChunkReader.h"

#include <shapefil.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "dbf/DbfHeader.h"
#include "shp/ShapeTypes.h"
#include "shp/ShapefileBytes.h"
#include "shp/ShapefileFormat.h"

namespace engine {

namespace {

constexpr std::int32_t kEntriesPerRead = 65536;
constexpr std::size_t kWindowBytes = std::size_t{1} << 20;

}  // namespace

CChunkReader::CChunkReader(CShapefileSource& source, const FormatNeeds& needs,
                           std::size_t chunkBytes)
    : m_source(source),
      m_needs(needs),
      m_nChunkBytes(std::max<std::size_t>(chunkBytes, kRecordHeadBytes)),
      m_window(source.Shp(), std::max(kWindowBytes, chunkBytes)) {}

void CChunkReader::OpenTable(const std::string& dbfPath) {
    if (dbfPath.empty()) {
        return;
    }
    const std::optional<dbf::DbfHeader> header = dbf::ReadDbfHeader(dbfPath);
    if (!header || !m_table.Open(dbfPath)) {
        return;
    }
    m_nClaimedRecords = header->claimedRecords;
    m_nTableHeader = header->headerBytes;
    m_nRowBytes = header->rowBytes;
    // Memory follows the bytes that are there, never the header's claim.
    m_nTableRecords = dbf::RowsHeld(*header, m_table.Size());
}

std::uint64_t CChunkReader::RowBytesOf(std::int32_t first, std::int32_t last) const {
    if (!m_needs.dbfRows || m_nRowBytes == 0) {
        return 0;
    }
    const std::int64_t rows =
        std::max<std::int64_t>(0, std::min<std::int64_t>(last + 1, m_nTableRecords) - first);
    return static_cast<std::uint64_t>(rows) * m_nRowBytes;
}

bool CChunkReader::CanFollowAnyOrder() {
    auto visit = std::make_unique<CRecordVisit>();
    if (!visit->Load(m_source)) {
        return false;
    }
    m_pVisit = std::move(visit);
    return true;
}

bool CChunkReader::FollowOrder(std::vector<std::int32_t> order) {
    if (order.empty()) {
        m_pVisit.reset();
        return true;
    }
    m_bVisitsInOrder = m_pVisit != nullptr && m_nNext == 0 && m_pVisit->Take(std::move(order));
    if (!m_bVisitsInOrder) {
        m_pVisit.reset();
    }
    return m_bVisitsInOrder;
}

std::uint64_t CChunkReader::ProgressBytes() const {
    if (!m_bVisitsInOrder) {
        return m_nProgress;
    }
    // The furthest end only once every record is read: the sum of those read grows evenly.
    return m_nNext >= m_source.RecordCount() && !m_pending && !m_large
               ? m_nProgress
               : std::min(m_nProgress, shp::kFileHeaderBytes + m_nVisitedBytes);
}

std::uint64_t CChunkReader::RowBytesWith(const Chunk& chunk, std::int32_t record) const {
    // Out of the file's order only the rows of the chunk's own records are kept.
    return m_bVisitsInOrder ? RowBytesOf(0, static_cast<std::int32_t>(chunk.pieces.size()))
                            : RowBytesOf(chunk.pieces.front().view.index, record);
}

void CChunkReader::Fail(const std::string& why) {
    m_strError = why.empty() ? "read error" : why;
}

bool CChunkReader::Entry(std::int32_t record, IndexEntry& entry) {
    if (m_bVisitsInOrder) {
        entry = m_pVisit->EntryOf(record);
        return true;
    }
    if (record < m_nEntriesFirst ||
        record >= m_nEntriesFirst + static_cast<std::int32_t>(m_entries.size())) {
        const std::int32_t count = std::min(kEntriesPerRead, m_source.RecordCount() - record);
        if (!m_source.ReadEntries(record, count, m_entries)) {
            Fail(m_source.Reason());
            return false;
        }
        m_nEntriesFirst = record;
    }
    entry = m_entries[static_cast<std::size_t>(record - m_nEntriesFirst)];
    return true;
}

bool CChunkReader::BelongsInFile(std::int32_t record, std::int32_t shapeType) {
    const shp::ShapeFamily family = shp::FamilyOf(shapeType);
    if (!m_needs.ownFamilyRecords || shapeType == SHPT_NULL ||
        (family != shp::ShapeFamily::MultiPatch &&
         family == shp::FamilyOf(m_source.Info().shapeType))) {
        return true;
    }
    auto counted = std::find_if(m_foreign.begin(), m_foreign.end(), [&](const ForeignTypeCount& c) {
        return c.shapeType == shapeType;
    });
    if (counted == m_foreign.end()) {
        m_foreign.push_back({shapeType, 1, record});
    } else {
        ++counted->records;
        counted->firstRecord = std::min(counted->firstRecord, record);
    }
    std::stable_sort(m_foreign.begin(), m_foreign.end(),
                     [](const ForeignTypeCount& a, const ForeignTypeCount& b) {
                         return a.firstRecord < b.firstRecord;
                     });
    return false;
}

// The acceptance rule: the record's range is its header and the smaller of the index's and
// its own header's content length. A range that overlaps one used before is damaged; any
// other range is used from now on, whether or not its record then decodes.
std::optional<CChunkReader::Accepted> CChunkReader::Accept(std::int32_t record) {
    IndexEntry entry{};
    if (!Entry(record, entry)) {
        return std::nullopt;
    }
    const std::uint64_t fileSize = m_source.Shp().Size();
    std::optional<std::uint64_t> headerBytes;
    if (entry.offset + shp::kRecordHeaderBytes <= fileSize) {
        const unsigned char* header = m_window.Get(entry.offset, shp::kRecordHeaderBytes);
        if (header == nullptr) {
            Fail(m_source.Shp().Error());
            return std::nullopt;
        }
        headerBytes = shp::HeaderContentBytes(header);
    }
    const shp::RecordByteRange range =
        shp::RecordRange(entry.offset, shp::MeasuredRecordBytes(entry.indexBytes, headerBytes));
    const std::uint64_t entitySize = range.end - range.begin;
    const std::uint64_t end = range.end;
    // Records visited in another order than the file's were found apart when the visit began.
    if (!m_bVisitsInOrder) {
        if (m_used.Overlaps(range.begin, range.end)) {
            return std::nullopt;
        }
        m_used.Insert(range.begin, range.end);
    }
    m_nProgress = std::max(m_nProgress, std::min(end, fileSize));
    m_nVisitedBytes += std::min(end, fileSize) - std::min(range.begin, fileSize);
    // shapelib reads the whole record before it decodes any of it.
    if (end > fileSize) {
        return std::nullopt;
    }
    const std::size_t headBytes =
        static_cast<std::size_t>(std::min<std::uint64_t>(entitySize, kRecordHeadBytes));
    const unsigned char* head = m_window.Get(entry.offset, headBytes);
    if (head == nullptr) {
        Fail(m_source.Shp().Error());
        return std::nullopt;
    }
    const std::optional<RecordLayout> layout = LayOutRecord(head, entitySize);
    if (!layout || !BelongsInFile(record, layout->shapeType)) {
        return std::nullopt;
    }
    Accepted accepted{record, entry.offset, entitySize, *layout};
    if (entitySize <= m_nChunkBytes) {
        const unsigned char* bytes =
            m_window.Get(entry.offset, static_cast<std::size_t>(entitySize));
        if (bytes == nullptr) {
            Fail(m_source.Shp().Error());
            return std::nullopt;
        }
        std::int64_t previous = -1;
        if (!CheckPartStarts(bytes + layout->partStarts, layout->partCount, layout->vertexCount,
                             previous)) {
            return std::nullopt;
        }
    } else if (!CheckLargePartStarts(accepted)) {
        return std::nullopt;
    }
    return accepted;
}

bool CChunkReader::CheckLargePartStarts(const Accepted& record) {
    const std::int32_t perRead = static_cast<std::int32_t>(kWindowBytes / 4);
    std::int64_t previous = -1;
    for (std::int32_t first = 0; first < record.layout.partCount; first += perRead) {
        const std::int32_t count = std::min(perRead, record.layout.partCount - first);
        const unsigned char* starts =
            m_window.Get(record.offset + record.layout.partStarts + 4ull * first,
                         4 * static_cast<std::size_t>(count));
        if (starts == nullptr) {
            Fail(m_source.Shp().Error());
            return false;
        }
        if (!CheckPartStarts(starts, count, record.layout.vertexCount, previous)) {
            return false;
        }
    }
    return true;
}

bool CChunkReader::LargeRecordTransforms(const Accepted& record) {
    constexpr std::size_t kCheckVertices = 4096;
    std::vector<unsigned char> bytes(16 * kCheckVertices);
    std::vector<double> x(kCheckVertices);
    std::vector<double> y(kCheckVertices);
    const auto total = static_cast<std::size_t>(record.layout.vertexCount);
    for (std::size_t at = 0; at < total; at += kCheckVertices) {
        const std::size_t count = std::min(kCheckVertices, total - at);
        if (!m_source.Shp().ReadAt(record.offset + record.layout.vertices + 16 * at, bytes.data(),
                                   16 * count)) {
            Fail(m_source.Shp().Error());
            return false;
        }
        for (std::size_t i = 0; i < count; ++i) {
            x[i] = shp::LittleEndianDouble(bytes.data() + 16 * i);
            y[i] = shp::LittleEndianDouble(bytes.data() + 16 * i + 8);
        }
        if (m_pCheck->Transform(TransformBatch{x.data(), y.data(), nullptr, count}) > 0) {
            return false;
        }
    }
    return true;
}

RecordPiece CChunkReader::PieceOf(const Accepted& record) const {
    RecordPiece piece;
    piece.view.index = record.index;
    piece.view.shapeType = record.layout.shapeType;
    piece.view.partCount = record.layout.partCount;
    piece.view.vertexCount = record.layout.vertexCount;
    piece.view.bounds = record.layout.bounds;
    piece.hasZ = m_needs.zValues && record.layout.zValues != 0;
    return piece;
}

void CChunkReader::AddWhole(const Accepted& record, Chunk& chunk) {
    const std::size_t base = chunk.input.size();
    const auto size = static_cast<std::size_t>(record.entitySize);
    // Accept left the record's bytes in the window.
    const unsigned char* bytes = m_window.Get(record.offset, size);
    chunk.input.insert(chunk.input.end(), bytes, bytes + size);
    RecordPiece piece = PieceOf(record);
    const RecordLayout& layout = record.layout;
    piece.vertexCount = layout.vertexCount;
    piece.vertexBytes = base + layout.vertices;
    piece.zBytes = base + layout.zValues;
    piece.partsBegin = chunk.parts.size();
    for (std::int32_t part = 0; part < layout.partCount; ++part) {
        const auto begin = static_cast<std::int32_t>(
            shp::LittleEndian32(bytes + layout.partStarts + std::ptrdiff_t{4} * part));
        const std::int32_t end =
            part + 1 < layout.partCount
                ? static_cast<std::int32_t>(
                      shp::LittleEndian32(bytes + layout.partStarts + std::ptrdiff_t{4} * part + 4))
                : layout.vertexCount;
        const std::int32_t type = layout.partTypes != 0
                                      ? static_cast<std::int32_t>(shp::LittleEndian32(
                                            bytes + layout.partTypes + std::ptrdiff_t{4} * part))
                                      : SHPP_RING;
        chunk.parts.push_back(PartSpan{part, type, begin, end});
    }
    if (layout.partCount == 0 && layout.vertexCount > 0 && m_needs.partlessVertices &&
        shp::HasPartlessVertices(layout.shapeType)) {
        chunk.parts.push_back(PartSpan{kNoPart, 0, 0, layout.vertexCount});
    }
    piece.partsEnd = chunk.parts.size();
    chunk.pieces.push_back(piece);
}

bool CChunkReader::PartStartOf(const Accepted& record, std::int32_t part, std::int32_t& start) {
    if (part >= record.layout.partCount) {
        start = record.layout.vertexCount;
        return true;
    }
    const unsigned char* bytes =
        m_window.Get(record.offset + record.layout.partStarts + 4ull * part, 4);
    if (bytes == nullptr) {
        Fail(m_source.Shp().Error());
        return false;
    }
    start = static_cast<std::int32_t>(shp::LittleEndian32(bytes));
    return true;
}

bool CChunkReader::PartTypeOf(const Accepted& record, std::int32_t part, std::int32_t& type) {
    if (record.layout.partTypes == 0) {
        type = SHPP_RING;
        return true;
    }
    const unsigned char* bytes =
        m_window.Get(record.offset + record.layout.partTypes + 4ull * part, 4);
    if (bytes == nullptr) {
        Fail(m_source.Shp().Error());
        return false;
    }
    type = static_cast<std::int32_t>(shp::LittleEndian32(bytes));
    return true;
}

bool CChunkReader::GoesWhole(const Accepted& record) const {
    const std::int32_t type = record.layout.shapeType;
    return m_needs.wholePolygons && shp::FamilyOf(type) == shp::ShapeFamily::Polygon;
}

// One vertex range of a large record, with the parts it touches, as a chunk of its own.
bool CChunkReader::AddLargePiece(Chunk& chunk) {
    LargeRecord& large = *m_large;
    const Accepted& record = large.record;
    const RecordLayout& layout = record.layout;
    RecordPiece piece = PieceOf(record);
    const std::size_t vertexBytes = piece.hasZ ? 24 : 16;
    const auto perPiece =
        GoesWhole(record)
            ? std::max(layout.vertexCount, 1)
            : static_cast<std::int32_t>(std::max<std::size_t>(m_nChunkBytes / vertexBytes, 1));
    const std::int32_t first = large.nextVertex;
    const std::int32_t last = std::min(layout.vertexCount, first + perPiece);
    piece.beginsRecord = first == 0;
    piece.endsRecord = last == layout.vertexCount;
    piece.firstVertex = first;
    piece.vertexCount = last - first;
    const std::size_t count = static_cast<std::size_t>(last - first);
    chunk.input.resize(count * vertexBytes);
    if (!m_source.Shp().ReadAt(record.offset + layout.vertices + 16ull * first, chunk.input.data(),
                               16 * count) ||
        (piece.hasZ && !m_source.Shp().ReadAt(record.offset + layout.zValues + 8ull * first,
                                              chunk.input.data() + 16 * count, 8 * count))) {
        Fail(m_source.Shp().Error());
        return false;
    }
    piece.vertexBytes = 0;
    piece.zBytes = 16 * count;
    piece.partsBegin = chunk.parts.size();
    if (layout.partCount == 0) {
        if (layout.vertexCount > 0 && m_needs.partlessVertices &&
            shp::HasPartlessVertices(layout.shapeType)) {
            chunk.parts.push_back(PartSpan{kNoPart, 0, 0, layout.vertexCount});
        }
    }
    for (std::int32_t part = large.partCursor; part < layout.partCount; ++part) {
        std::int32_t begin = 0;
        std::int32_t end = 0;
        std::int32_t type = 0;
        if (!PartStartOf(record, part, begin) || !PartStartOf(record, part + 1, end) ||
            !PartTypeOf(record, part, type)) {
            return false;
        }
        if (begin >= last && !(begin == last && last == first)) {
            break;
        }
        chunk.parts.push_back(PartSpan{part, type, begin, end});
        if (end <= last) {
            large.partCursor = part + 1;
        }
    }
    piece.partsEnd = chunk.parts.size();
    chunk.pieces.push_back(piece);
    large.nextVertex = last;
    if (piece.endsRecord) {
        m_large.reset();
    }
    return true;
}

bool CChunkReader::Next(Chunk& chunk) {
    if (Failed()) {
        return false;
    }
    if (m_large) {
        return AddLargePiece(chunk) && (ReadRows(chunk), true);
    }
    while (true) {
        if (!m_pending) {
            if (m_nNext >= m_source.RecordCount()) {
                break;
            }
            std::int32_t record = m_nNext;
            if (m_bVisitsInOrder) {
                ReadAheadFor(m_nNext);
                record = m_pVisit->RecordAt(m_nNext);
            }
            ++m_nNext;
            m_pending = Accept(record);
            if (Failed()) {
                return false;
            }
            if (!m_pending) {
                ++m_nSkipped;
                continue;
            }
        }
        if (m_pending->entitySize > m_nChunkBytes) {
            if (!chunk.pieces.empty()) {
                break;
            }
            // A record in one piece is transformed whole by its worker, which leaves it out
            // itself if a vertex does not transform; only one cut into pieces is checked here,
            // before its first piece is written.
            if (m_pCheck && !GoesWhole(*m_pending) && !LargeRecordTransforms(*m_pending)) {
                m_pending.reset();
                if (Failed()) {
                    return false;
                }
                ++m_nSkipped;
                ++m_nUntransformed;
                continue;
            }
            m_large = LargeRecord{*m_pending};
            m_pending.reset();
            return AddLargePiece(chunk) && (ReadRows(chunk), true);
        }
        if (!chunk.pieces.empty() &&
            chunk.input.size() + m_pending->entitySize + RowBytesWith(chunk, m_pending->index) >
                m_nChunkBytes) {
            break;
        }
        AddWhole(*m_pending, chunk);
        m_pending.reset();
    }
    if (chunk.pieces.empty()) {
        return false;
    }
    ReadRows(chunk);
    return true;
}

void CChunkReader::ReadAheadFor(std::int32_t position) {
    const IndexEntry entry = m_pVisit->EntryOf(m_pVisit->RecordAt(position));
    const std::uint64_t fileSize = m_source.Shp().Size();
    if (entry.offset >= fileSize) {
        return;
    }
    const std::size_t most = std::max(kWindowBytes, m_nChunkBytes);
    const auto record = static_cast<std::size_t>(std::min<std::uint64_t>(
        {shp::kRecordHeaderBytes + entry.indexBytes, fileSize - entry.offset, most}));
    if (!m_window.Holds(entry.offset, record)) {
        m_window.Fill(entry.offset, m_pVisit->ReadAheadBytes(position, most));
    }
}

void CChunkReader::GiveRow(RecordPiece& piece, std::size_t offset, bool held) {
    if (held) {
        piece.dbfOffset = static_cast<std::uint32_t>(offset);
        piece.dbfSize = m_nRowBytes;
    } else if (piece.beginsRecord &&
               static_cast<std::uint32_t>(piece.view.index) >= m_nTableRecords &&
               static_cast<std::uint32_t>(piece.view.index) < m_nClaimedRecords) {
        ++m_nPastTableEnd;
    }
}

void CChunkReader::ReadScatteredRows(Chunk& chunk) {
    std::vector<RecordPiece>& pieces = chunk.pieces;
    const auto rowOf = [](const RecordPiece& piece) {
        return static_cast<std::uint32_t>(piece.view.index);
    };
    chunk.dbf.clear();
    for (std::size_t i = 0; i < pieces.size();) {
        const std::uint32_t first = rowOf(pieces[i]);
        if (first >= m_nTableRecords) {
            GiveRow(pieces[i++], 0, false);
            continue;
        }
        // Rows that follow close behind in the table come with one read; the rows between
        // them are dropped again below.
        std::size_t end = i + 1;
        std::uint32_t last = first;
        while (end < pieces.size() && rowOf(pieces[end]) > last &&
               rowOf(pieces[end]) < m_nTableRecords &&
               WorthOneRead(std::uint64_t{end - i + 1} * m_nRowBytes,
                            std::uint64_t{rowOf(pieces[end]) - first + 1} * m_nRowBytes)) {
            last = rowOf(pieces[end++]);
        }
        const std::size_t base = chunk.dbf.size();
        chunk.dbf.resize(base + std::size_t{last - first + 1} * m_nRowBytes);
        const std::int64_t got =
            m_table.ReadUpTo(m_nTableHeader + std::uint64_t{m_nRowBytes} * first,
                             chunk.dbf.data() + base, chunk.dbf.size() - base);
        const std::size_t whole = got > 0 ? static_cast<std::size_t>(got) / m_nRowBytes : 0;
        std::size_t kept = base;
        for (; i < end; ++i) {
            const std::size_t row = rowOf(pieces[i]) - first;
            const bool held = row < whole;
            if (held) {
                // Rows ascend, so each moves towards the front, over rows already dropped.
                std::memmove(chunk.dbf.data() + kept, chunk.dbf.data() + base + row * m_nRowBytes,
                             m_nRowBytes);
            }
            GiveRow(pieces[i], kept, held);
            kept += held ? m_nRowBytes : 0;
        }
        chunk.dbf.resize(kept);
    }
}

void CChunkReader::ReadRows(Chunk& chunk) {
    if (!m_needs.dbfRows || !m_table.IsOpen() || m_nRowBytes == 0) {
        return;
    }
    if (m_bVisitsInOrder) {
        ReadScatteredRows(chunk);
        return;
    }
    const std::int32_t first = chunk.pieces.front().view.index;
    const std::int32_t last = chunk.pieces.back().view.index;
    const std::uint32_t rows = static_cast<std::uint32_t>(
        std::max<std::int64_t>(0, std::min<std::int64_t>(last + 1, m_nTableRecords) - first));
    chunk.dbf.resize(std::size_t{rows} * m_nRowBytes);
    const std::int64_t got = m_table.ReadUpTo(
        m_nTableHeader + std::uint64_t{m_nRowBytes} * static_cast<std::uint64_t>(first),
        chunk.dbf.data(), chunk.dbf.size());
    const std::size_t whole = got > 0 ? static_cast<std::size_t>(got) / m_nRowBytes : 0;
    for (RecordPiece& piece : chunk.pieces) {
        const auto row = static_cast<std::size_t>(piece.view.index - first);
        GiveRow(piece, row * m_nRowBytes, row < whole);
    }
}

}  // namespace engine
