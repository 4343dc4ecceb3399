#include "engine/ChunkWorker.h"

#include <algorithm>
#include <string_view>

#include "engine/ShapefileBytes.h"

namespace engine {

namespace {

// Vertices decoded per batch: a few thousand, so that a batch stays in the cache.
constexpr std::int32_t kBatchVertices = 4096;
// Record arrays up to this size (a chunk's worth, and more) are kept from record to record.
constexpr std::size_t kKeptRecordVertices = 65536;

}  // namespace

CChunkWorker::CChunkWorker(std::unique_ptr<IRecordFormatter> formatter,
                           std::unique_ptr<IVertexTransform> transform,
                           std::unique_ptr<IChunkEncoder> encoder)
    : m_pFormatter(std::move(formatter)),
      m_pTransform(std::move(transform)),
      m_pEncoder(std::move(encoder)),
      m_x(kBatchVertices),
      m_y(kBatchVertices),
      m_z(kBatchVertices) {}

void CChunkWorker::Process(Chunk& chunk, ChunkPlace place) {
    m_pOut = &chunk.formatted;
    m_nFailed = 0;
    m_nUntransformed = 0;
    switch (chunk.kind) {
        case ChunkKind::Header:
            m_pFormatter->Header(chunk.formatted);
            break;
        case ChunkKind::Footer:
            m_pFormatter->Footer(chunk.formatted);
            break;
        case ChunkKind::Records:
            for (const RecordPiece& piece : chunk.pieces) {
                FormatPiece(chunk, piece);
            }
            break;
    }
    chunk.failedVertices = m_nFailed;
    chunk.untransformedRecords = m_nUntransformed;
    chunk.ReleaseLargeInput();
    ReleaseLargeRecord();
    m_pEncoder->Encode(chunk.formatted, place, chunk.encoded);
    chunk.formatted.Clear();
}

// The arrays a large whole record grew are not kept for the chunks after it.
void CChunkWorker::ReleaseLargeRecord() {
    if (m_recordX.capacity() > kKeptRecordVertices) {
        std::vector<double>().swap(m_recordX);
        std::vector<double>().swap(m_recordY);
        std::vector<double>().swap(m_recordZ);
    }
}

void CChunkWorker::FormatPiece(const Chunk& chunk, const RecordPiece& piece) {
    RecordView view = piece.view;
    if (piece.dbfSize > 0) {
        view.dbfRow = std::string_view(
            reinterpret_cast<const char*>(chunk.dbf.data()) + piece.dbfOffset, piece.dbfSize);
    }
    CByteBuffer& out = *m_pOut;
    // The pieces of a record larger than a chunk were checked by the reader.
    m_bRecordTransformed = m_pTransform && piece.beginsRecord && piece.endsRecord;
    if (m_bRecordTransformed) {
        const std::uint64_t failed = TransformRecord(chunk, piece);
        if (failed > 0) {
            m_nFailed += failed;
            ++m_nUntransformed;
            return;
        }
    }
    if (piece.beginsRecord) {
        m_pFormatter->BeginRecord(view, out);
    } else {
        m_pFormatter->ResumeRecord(view);
    }
    const std::int32_t pieceBegin = piece.firstVertex;
    const std::int32_t pieceEnd = piece.firstVertex + piece.vertexCount;
    for (std::size_t p = piece.partsBegin; p < piece.partsEnd; ++p) {
        const PartSpan& part = chunk.parts[p];
        if (part.begin >= pieceBegin) {
            m_pFormatter->BeginPart(view, PartView{part.index, part.type, part.end - part.begin},
                                    out);
        }
        FormatVertices(chunk, piece, part.begin, std::max(part.begin, pieceBegin),
                       std::min(part.end, pieceEnd), m_nFailed);
        if (part.end <= pieceEnd) {
            m_pFormatter->EndPart(out);
        }
    }
    if (piece.endsRecord) {
        m_pFormatter->EndRecord(out);
    }
}

std::uint64_t CChunkWorker::TransformRecord(const Chunk& chunk, const RecordPiece& piece) {
    const auto count = static_cast<std::size_t>(piece.vertexCount);
    m_recordX.resize(count);
    m_recordY.resize(count);
    m_recordZ.resize(piece.hasZ ? count : 0);
    const unsigned char* xy = chunk.input.data() + piece.vertexBytes;
    const unsigned char* z = chunk.input.data() + piece.zBytes;
    for (std::size_t i = 0; i < count; ++i) {
        m_recordX[i] = LittleEndianDouble(xy + 16 * i);
        m_recordY[i] = LittleEndianDouble(xy + 16 * i + 8);
    }
    if (piece.hasZ) {
        for (std::size_t i = 0; i < count; ++i) {
            m_recordZ[i] = LittleEndianDouble(z + 8 * i);
        }
    }
    std::uint64_t failed = 0;
    for (std::size_t at = 0; at < count; at += kBatchVertices) {
        const std::size_t n = std::min<std::size_t>(kBatchVertices, count - at);
        failed += m_pTransform->Transform(
            TransformBatch{m_recordX.data() + at, m_recordY.data() + at,
                           piece.hasZ ? m_recordZ.data() + at : nullptr, n});
    }
    return failed;
}

// The record's vertices [from, to), already transformed, in batches.
void CChunkWorker::FormatTransformed(const RecordPiece& piece, std::int32_t partBegin,
                                     std::int32_t from, std::int32_t to) {
    for (std::int32_t at = from; at < to; at += kBatchVertices) {
        const std::int32_t count = std::min(kBatchVertices, to - at);
        const auto offset = static_cast<std::size_t>(at - piece.firstVertex);
        m_pFormatter->Vertices(
            VertexBatch{m_recordX.data() + offset, m_recordY.data() + offset,
                        piece.hasZ ? m_recordZ.data() + offset : nullptr, at - partBegin, count},
            *m_pOut);
    }
}

// The record's vertices [from, to) in batches; partBegin is the part's first vertex.
void CChunkWorker::FormatVertices(const Chunk& chunk, const RecordPiece& piece,
                                  std::int32_t partBegin, std::int32_t from, std::int32_t to,
                                  std::uint64_t& failed) {
    if (m_bRecordTransformed) {
        FormatTransformed(piece, partBegin, from, to);
        return;
    }
    const unsigned char* xy = chunk.input.data() + piece.vertexBytes +
                              16 * static_cast<std::size_t>(from - piece.firstVertex);
    const unsigned char* z =
        chunk.input.data() + piece.zBytes + 8 * static_cast<std::size_t>(from - piece.firstVertex);
    for (std::int32_t at = from; at < to; at += kBatchVertices) {
        const std::int32_t count = std::min(kBatchVertices, to - at);
        for (std::int32_t i = 0; i < count; ++i) {
            m_x[i] = LittleEndianDouble(xy + 16 * i);
            m_y[i] = LittleEndianDouble(xy + 16 * i + 8);
        }
        xy += 16 * static_cast<std::size_t>(count);
        double* zValues = nullptr;
        if (piece.hasZ) {
            for (std::int32_t i = 0; i < count; ++i) {
                m_z[i] = LittleEndianDouble(z + 8 * i);
            }
            z += 8 * static_cast<std::size_t>(count);
            zValues = m_z.data();
        }
        if (m_pTransform) {
            failed += m_pTransform->Transform(
                TransformBatch{m_x.data(), m_y.data(), zValues, static_cast<std::size_t>(count)});
        }
        m_pFormatter->Vertices(VertexBatch{m_x.data(), m_y.data(), zValues, at - partBegin, count},
                               *m_pOut);
    }
}

}  // namespace engine
