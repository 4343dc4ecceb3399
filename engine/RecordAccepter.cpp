#include "engine/RecordAccepter.h"

#include <shapefil.h>

#include <algorithm>

#include "shp/ShapeTypes.h"
#include "shp/ShapefileFormat.h"

namespace engine {

namespace {

// Part starts are checked a window at a time in a record larger than a chunk.
constexpr std::size_t kPartStartBytesPerRead = std::size_t{1} << 20;

}  // namespace

RecordPiece PieceOfRecord(const AcceptedRecord& record, const FormatNeeds& needs) {
    RecordPiece piece;
    piece.view.index = record.index;
    piece.view.shapeType = record.layout.shapeType;
    piece.view.partCount = record.layout.partCount;
    piece.view.vertexCount = record.layout.vertexCount;
    piece.view.bounds = record.layout.bounds;
    piece.hasZ = needs.zValues && record.layout.zValues != 0;
    return piece;
}

void CRecordAccepter::Fail() {
    m_strError = m_source.Shp().Error().empty() ? "read error" : m_source.Shp().Error();
}

bool CRecordAccepter::BelongsInFile(std::int32_t record, std::int32_t shapeType) {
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

std::optional<AcceptedRecord> CRecordAccepter::Accept(std::int32_t record, const IndexEntry& entry,
                                                      bool checkedApart) {
    const std::uint64_t fileSize = m_source.Shp().Size();
    std::optional<std::uint64_t> headerBytes;
    if (entry.offset + shp::kRecordHeaderBytes <= fileSize) {
        const unsigned char* header = m_window.Get(entry.offset, shp::kRecordHeaderBytes);
        if (header == nullptr) {
            Fail();
            return std::nullopt;
        }
        headerBytes = shp::HeaderContentBytes(header);
    }
    std::optional<shp::RecordByteRange> range;
    if (checkedApart) {
        range = shp::MeasuredRecordRange(entry.offset, entry.indexBytes, headerBytes);
    } else {
        range = m_acceptance.Claim(entry.offset, entry.indexBytes, headerBytes);
        if (!range) {
            return std::nullopt;
        }
    }
    m_nFurthestEnd = std::max(m_nFurthestEnd, std::min(range->end, fileSize));
    m_nSeenBytes += std::min(range->end, fileSize) - std::min(range->begin, fileSize);
    // shapelib reads the whole record before it decodes any of it.
    if (range->end > fileSize) {
        return std::nullopt;
    }
    const std::uint64_t entitySize = range->end - range->begin;
    const std::size_t headBytes =
        static_cast<std::size_t>(std::min<std::uint64_t>(entitySize, kRecordHeadBytes));
    const unsigned char* head = m_window.Get(entry.offset, headBytes);
    if (head == nullptr) {
        Fail();
        return std::nullopt;
    }
    const std::optional<RecordLayout> layout = LayOutRecord(head, entitySize);
    if (!layout || !BelongsInFile(record, layout->shapeType)) {
        return std::nullopt;
    }
    AcceptedRecord accepted{record, entry.offset, entitySize, *layout};
    const bool startsFine = entitySize <= m_nChunkBytes ? CheckPartStartsInWindow(accepted)
                                                        : CheckLargePartStarts(accepted);
    if (!startsFine) {
        return std::nullopt;
    }
    return accepted;
}

// Reads the whole record into the window, where the reader finds it again.
bool CRecordAccepter::CheckPartStartsInWindow(const AcceptedRecord& record) {
    const unsigned char* bytes =
        m_window.Get(record.offset, static_cast<std::size_t>(record.entitySize));
    if (bytes == nullptr) {
        Fail();
        return false;
    }
    std::int64_t previous = -1;
    return CheckPartStarts(bytes + record.layout.partStarts, record.layout.partCount,
                           record.layout.vertexCount, previous);
}

bool CRecordAccepter::CheckLargePartStarts(const AcceptedRecord& record) {
    const auto perRead = static_cast<std::int32_t>(kPartStartBytesPerRead / 4);
    std::int64_t previous = -1;
    for (std::int32_t first = 0; first < record.layout.partCount; first += perRead) {
        const std::int32_t count = std::min(perRead, record.layout.partCount - first);
        const unsigned char* starts =
            m_window.Get(record.offset + record.layout.partStarts + 4ull * first,
                         4 * static_cast<std::size_t>(count));
        if (starts == nullptr) {
            Fail();
            return false;
        }
        if (!CheckPartStarts(starts, count, record.layout.vertexCount, previous)) {
            return false;
        }
    }
    return true;
}

}  // namespace engine
