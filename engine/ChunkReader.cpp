#include "engine/ChunkReader.h"

#include <shapefil.h>

#include <algorithm>

#include "shp/ShapeTypes.h"
#include "shp/ShapefileBytes.h"
#include "shp/ShapefileFormat.h"

namespace engine {

namespace {

constexpr std::size_t kWindowBytes = std::size_t{1} << 20;

}  // namespace

CChunkReader::CChunkReader(CShapefileSource& source, const FormatNeeds& needs,
                           std::size_t chunkBytes)
    : m_source(source),
      m_needs(needs),
      m_nChunkBytes(std::max<std::size_t>(chunkBytes, kRecordHeadBytes)),
      m_window(source.Shp(), std::max(kWindowBytes, chunkBytes)),
      m_walk(source),
      m_accepter(source, m_window, needs, m_nChunkBytes),
      m_large(source, m_window, needs, m_nChunkBytes),
      m_rows(needs) {}

std::uint64_t CChunkReader::ProgressBytes() const {
    const std::uint64_t furthest = m_accepter.FurthestEnd();
    if (!m_walk.InOrder()) {
        return furthest;
    }
    // The furthest end only once every record is read: the sum of those read grows evenly.
    return m_nNext >= m_source.RecordCount() && !m_pending && !m_large.Cutting()
               ? furthest
               : std::min(furthest, shp::kFileHeaderBytes + m_accepter.SeenBytes());
}

void CChunkReader::Fail(const std::string& why) {
    m_strError = why.empty() ? "read error" : why;
}

bool CChunkReader::TakeNext() {
    while (m_nNext < m_source.RecordCount()) {
        const std::int32_t record =
            m_walk.RecordAt(m_nNext, m_window, std::max(kWindowBytes, m_nChunkBytes));
        ++m_nNext;
        IndexEntry entry{};
        if (!m_walk.Entry(record, entry)) {
            Fail(m_walk.Error());
            return false;
        }
        m_pending = m_accepter.Accept(record, entry, m_walk.InOrder());
        if (m_accepter.Failed()) {
            Fail(m_accepter.Error());
            return false;
        }
        if (m_pending) {
            return true;
        }
        ++m_nSkipped;
    }
    return false;
}

void CChunkReader::AddWhole(const AcceptedRecord& record, Chunk& chunk) {
    const std::size_t base = chunk.input.size();
    const auto size = static_cast<std::size_t>(record.entitySize);
    // Accept left the record's bytes in the window.
    const unsigned char* bytes = m_window.Get(record.offset, size);
    chunk.input.insert(chunk.input.end(), bytes, bytes + size);
    RecordPiece piece = PieceOfRecord(record, m_needs);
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

bool CChunkReader::AddLargePiece(Chunk& chunk) {
    if (!m_large.AddPiece(chunk)) {
        Fail(m_large.Error());
        return false;
    }
    m_rows.Read(chunk, m_walk.InOrder());
    return true;
}

bool CChunkReader::Next(Chunk& chunk) {
    if (Failed()) {
        return false;
    }
    if (m_large.Cutting()) {
        return AddLargePiece(chunk);
    }
    while (m_pending || TakeNext()) {
        if (m_pending->entitySize > m_nChunkBytes) {
            if (!chunk.pieces.empty()) {
                break;
            }
            // A record in one piece is transformed whole by its worker, which leaves it out
            // itself if a vertex does not transform; only one cut into pieces is checked here,
            // before its first piece is written.
            if (m_pCheck && !m_large.GoesWhole(*m_pending) &&
                !m_large.Transforms(*m_pending, *m_pCheck)) {
                m_pending.reset();
                if (m_large.Failed()) {
                    Fail(m_large.Error());
                    return false;
                }
                ++m_nSkipped;
                ++m_nUntransformed;
                continue;
            }
            m_large.Start(*m_pending);
            m_pending.reset();
            return AddLargePiece(chunk);
        }
        if (!chunk.pieces.empty() &&
            chunk.input.size() + m_pending->entitySize +
                    m_rows.BytesWith(chunk, m_pending->index, m_walk.InOrder()) >
                m_nChunkBytes) {
            break;
        }
        AddWhole(*m_pending, chunk);
        m_pending.reset();
    }
    if (Failed() || chunk.pieces.empty()) {
        return false;
    }
    m_rows.Read(chunk, m_walk.InOrder());
    return true;
}

}  // namespace engine
