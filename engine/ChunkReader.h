#pragma once
// The reader of the pipeline: walks the index (engine/IndexWalk.h), takes the records the
// acceptance rule lets through (engine/RecordAccepter.h: damaged and overlapping records are
// skipped and counted), and puts them into chunks of about a given number of bytes, with their
// rows (engine/ChunkRows.h). A record larger than a chunk is cut into vertex ranges, each a
// chunk of its own (engine/LargeRecords.h), so that no record is ever held whole.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Chunk.h"
#include "engine/ChunkRows.h"
#include "engine/IndexWalk.h"
#include "engine/LargeRecords.h"
#include "engine/RecordAccepter.h"
#include "engine/RecordFormatter.h"
#include "engine/ShapefileSource.h"
#include "engine/ShpWindow.h"
#include "engine/VertexTransform.h"

namespace engine {

class CChunkReader {
public:
    CChunkReader(CShapefileSource& source, const FormatNeeds& needs, std::size_t chunkBytes);

    // The .dbf rows to hand to the formatter, when the format asked for them (see
    // CChunkRows::OpenTable). Rows count towards a chunk's bytes.
    void OpenTable(const std::string& dbfPath) { m_rows.OpenTable(dbfPath); }

    // With a vertex transform, a record larger than a chunk is transformed once through
    // check before it is cut, and left out (skipped and counted) when a vertex does not
    // transform: its first pieces would otherwise be written before a later one fails.
    void CheckLargeRecordsWith(std::unique_ptr<IVertexTransform> check) {
        m_pCheck = std::move(check);
    }

    // Whether the records may be read in any order (see CRecordVisit::Load); reads the index.
    bool CanFollowAnyOrder() { return m_walk.CanFollowAnyOrder(); }
    // After CanFollowAnyOrder: the records are read in order (every record number once) from
    // now on; none keeps the file's order. False, keeping the file's order, for an order that
    // is no such list.
    bool FollowOrder(std::vector<std::int32_t> order) {
        return m_walk.FollowOrder(std::move(order), m_nNext != 0);
    }

    // Fills chunk (Reset, its sequence and kind set by the caller) with the next records.
    // False when there are none left, or reading failed (see Failed).
    bool Next(Chunk& chunk);

    bool Failed() const { return !m_strError.empty(); }
    const std::string& Error() const { return m_strError; }
    std::int64_t SkippedRecords() const { return m_nSkipped; }
    // Of those, the large records left out because a vertex did not transform.
    std::int64_t UntransformedRecords() const { return m_nUntransformed; }
    // Of those, the records whose type does not belong in the file (FormatNeeds::
    // ownFamilyRecords): how many of each type, in the order the types first appear in the
    // file (whatever the order the records were read in).
    using ForeignTypeCount = CRecordAccepter::ForeignTypeCount;
    const std::vector<ForeignTypeCount>& ForeignRecords() const {
        return m_accepter.ForeignRecords();
    }
    // .shp bytes dealt with so far (the end of the furthest record; in another order, the
    // bytes of the records read, up to that end), for progress.
    std::uint64_t ProgressBytes() const;
    // Records given no row because the table ends before the rows its header claims.
    std::int64_t RecordsPastTableEnd() const { return m_rows.RecordsPastTableEnd(); }

private:
    // The next record the acceptance rule lets through into m_pending; false when none is
    // left or reading failed.
    bool TakeNext();
    void AddWhole(const AcceptedRecord& record, Chunk& chunk);
    bool AddLargePiece(Chunk& chunk);
    void Fail(const std::string& why);

    CShapefileSource& m_source;
    FormatNeeds m_needs;
    std::size_t m_nChunkBytes;
    CShpWindow m_window;
    CIndexWalk m_walk;
    CRecordAccepter m_accepter;
    CLargeRecords m_large;
    CChunkRows m_rows;
    std::int32_t m_nNext = 0;                 // position of the walk
    std::optional<AcceptedRecord> m_pending;  // taken from the index, not yet in a chunk
    std::int64_t m_nSkipped = 0;
    std::int64_t m_nUntransformed = 0;
    std::unique_ptr<IVertexTransform> m_pCheck;
    std::string m_strError;
};

}  // namespace engine
