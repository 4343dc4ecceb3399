#pragma once
// Which records the engine reads: the rule of damaged records every reader keeps
// (shp/RecordAcceptance.h), and the checks shapelib makes when it decodes a record, made on
// the record's bytes; records whose type does not belong in the file are counted apart.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/Chunk.h"
#include "engine/RecordFormatter.h"
#include "engine/RecordLayout.h"
#include "engine/ShapefileSource.h"
#include "engine/ShpWindow.h"
#include "shp/RecordAcceptance.h"

namespace engine {

// A record taken from the index, to be read.
struct AcceptedRecord {
    std::int32_t index;
    std::uint64_t offset;
    std::uint64_t entitySize;  // with its header, as shapelib reads it
    RecordLayout layout;
};

// The piece of chunk the record begins as, before its vertices and parts are given.
RecordPiece PieceOfRecord(const AcceptedRecord& record, const FormatNeeds& needs);

class CRecordAccepter {
public:
    // window: the reader's, over source's .shp (borrowed); a record of at most chunkBytes is
    // left whole in it by Accept.
    CRecordAccepter(CShapefileSource& source, CShpWindow& window, const FormatNeeds& needs,
                    std::size_t chunkBytes)
        : m_source(source), m_window(window), m_needs(needs), m_nChunkBytes(chunkBytes) {}

    // The record at entry, or none when it is damaged or does not belong in the file, or
    // reading failed (Failed). checkedApart: the records were found apart before (an order
    // of the format's own), and the rule's claim is left out.
    std::optional<AcceptedRecord> Accept(std::int32_t record, const IndexEntry& entry,
                                         bool checkedApart);

    bool Failed() const { return !m_strError.empty(); }
    const std::string& Error() const { return m_strError; }

    struct ForeignTypeCount {
        std::int32_t shapeType;
        std::int64_t records;
        std::int32_t firstRecord;
    };
    // Records left out for a type that does not belong in the file, by type, in the order the
    // types first appear in the file.
    const std::vector<ForeignTypeCount>& ForeignRecords() const { return m_foreign; }
    // The end of the furthest record seen, and the bytes of all records seen, inside the file.
    std::uint64_t FurthestEnd() const { return m_nFurthestEnd; }
    std::uint64_t SeenBytes() const { return m_nSeenBytes; }

private:
    // False, counting it, for a record the format cannot hold beside the file's type.
    bool BelongsInFile(std::int32_t record, std::int32_t shapeType);
    bool CheckPartStartsInWindow(const AcceptedRecord& record);
    bool CheckLargePartStarts(const AcceptedRecord& record);
    void Fail();

    CShapefileSource& m_source;
    CShpWindow& m_window;
    FormatNeeds m_needs;
    std::size_t m_nChunkBytes;
    shp::CRecordAcceptance m_acceptance;
    std::vector<ForeignTypeCount> m_foreign;
    std::uint64_t m_nFurthestEnd = 0;
    std::uint64_t m_nSeenBytes = 0;
    std::string m_strError;
};

}  // namespace engine
