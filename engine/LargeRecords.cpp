#include "engine/LargeRecords.h"

#include <shapefil.h>

#include <algorithm>
#include <vector>

#include "shp/ShapeTypes.h"
#include "shp/ShapefileBytes.h"

namespace engine {

void CLargeRecords::Fail() {
    m_strError = m_source.Shp().Error().empty() ? "read error" : m_source.Shp().Error();
}

bool CLargeRecords::Transforms(const AcceptedRecord& record, IVertexTransform& check) {
    constexpr std::size_t kCheckVertices = 4096;
    std::vector<unsigned char> bytes(16 * kCheckVertices);
    std::vector<double> x(kCheckVertices);
    std::vector<double> y(kCheckVertices);
    const auto total = static_cast<std::size_t>(record.layout.vertexCount);
    for (std::size_t at = 0; at < total; at += kCheckVertices) {
        const std::size_t count = std::min(kCheckVertices, total - at);
        if (!m_source.Shp().ReadAt(record.offset + record.layout.vertices + 16 * at, bytes.data(),
                                   16 * count)) {
            Fail();
            return false;
        }
        for (std::size_t i = 0; i < count; ++i) {
            x[i] = shp::LittleEndianDouble(bytes.data() + 16 * i);
            y[i] = shp::LittleEndianDouble(bytes.data() + 16 * i + 8);
        }
        if (check.Transform(TransformBatch{x.data(), y.data(), nullptr, count}) > 0) {
            return false;
        }
    }
    return true;
}

bool CLargeRecords::PartStartOf(const AcceptedRecord& record, std::int32_t part,
                                std::int32_t& start) {
    if (part >= record.layout.partCount) {
        start = record.layout.vertexCount;
        return true;
    }
    return WordAt(record.offset + record.layout.partStarts + 4ull * part, start);
}

bool CLargeRecords::PartTypeOf(const AcceptedRecord& record, std::int32_t part,
                               std::int32_t& type) {
    if (record.layout.partTypes == 0) {
        type = SHPP_RING;
        return true;
    }
    return WordAt(record.offset + record.layout.partTypes + 4ull * part, type);
}

bool CLargeRecords::WordAt(std::uint64_t offset, std::int32_t& word) {
    const unsigned char* bytes = m_window.Get(offset, 4);
    if (bytes == nullptr) {
        Fail();
        return false;
    }
    word = static_cast<std::int32_t>(shp::LittleEndian32(bytes));
    return true;
}

bool CLargeRecords::GoesWhole(const AcceptedRecord& record) const {
    const std::int32_t type = record.layout.shapeType;
    return m_needs.wholePolygons && shp::FamilyOf(type) == shp::ShapeFamily::Polygon;
}

// One vertex range of a large record, with the parts it touches, as a chunk of its own.
bool CLargeRecords::AddPiece(Chunk& chunk) {
    Current& large = *m_current;
    const AcceptedRecord& record = large.record;
    const RecordLayout& layout = record.layout;
    RecordPiece piece = PieceOfRecord(record, m_needs);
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
        Fail();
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
        // A part goes with the piece that holds its first vertex, so one that starts where
        // this piece ends opens the next piece instead (starts ascend: so do all after it).
        // A piece without vertices (a record with none, large for its many part starts) holds
        // no first vertex of any part: it takes the parts that start where it stands, or
        // they would never reach the formatter.
        if (begin >= last && !(begin == last && last == first)) {
            break;
        }
        chunk.parts.push_back(PartSpan{part, type, begin, end});
        // A part running on past this piece's end is given again with the next piece.
        if (end <= last) {
            large.partCursor = part + 1;
        }
    }
    piece.partsEnd = chunk.parts.size();
    chunk.pieces.push_back(piece);
    large.nextVertex = last;
    if (piece.endsRecord) {
        m_current.reset();
    }
    return true;
}

}  // namespace engine
