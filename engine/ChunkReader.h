#pragma once
// The reader of the pipeline: walks the index in record order, applies the record acceptance
// rule of the shapefile layer (damaged and overlapping records are skipped and counted), and
// cuts the accepted records into chunks of about a given number of bytes. A record larger
// than a chunk is cut into vertex ranges, each a chunk of its own, so that no record is ever
// held whole.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Chunk.h"
#include "engine/RecordFormatter.h"
#include "engine/RecordLayout.h"
#include "engine/RecordVisit.h"
#include "engine/ShapefileSource.h"
#include "engine/ShpWindow.h"
#include "engine/VertexTransform.h"
#include "shp/RecordRanges.h"

namespace engine {

class CChunkReader {
public:
    CChunkReader(CShapefileSource& source, const FormatNeeds& needs, std::size_t chunkBytes);

    // The .dbf rows to hand to the formatter, when the format asked for them. A table that
    // cannot be opened or is no dBASE file gives no rows; of one that ends before the rows its
    // header claims, only the rows the file holds are read. Rows count towards a chunk's bytes.
    void OpenTable(const std::string& dbfPath);

    // With a vertex transform, a record larger than a chunk is transformed once through
    // check before it is cut, and left out (skipped and counted) when a vertex does not
    // transform: its first pieces would otherwise be written before a later one fails.
    void CheckLargeRecordsWith(std::unique_ptr<IVertexTransform> check) {
        m_pCheck = std::move(check);
    }

    // Whether the records may be read in any order (see CRecordVisit::Load); reads the index.
    bool CanFollowAnyOrder();
    // After CanFollowAnyOrder: the records are read in order (every record number once) from
    // now on; none keeps the file's order. False, keeping the file's order, for an order that
    // is no such list.
    bool FollowOrder(std::vector<std::int32_t> order);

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
    struct ForeignTypeCount {
        std::int32_t shapeType;
        std::int64_t records;
        std::int32_t firstRecord;
    };
    const std::vector<ForeignTypeCount>& ForeignRecords() const { return m_foreign; }
    // .shp bytes dealt with so far (the end of the furthest record; in another order, the
    // bytes of the records read, up to that end), for progress.
    std::uint64_t ProgressBytes() const;
    // Records given no row because the table ends before the rows its header claims.
    std::int64_t RecordsPastTableEnd() const { return m_nPastTableEnd; }

private:
    struct Accepted {
        std::int32_t index;
        std::uint64_t offset;
        std::uint64_t entitySize;
        RecordLayout layout;
    };
    struct LargeRecord {
        Accepted record;
        std::int32_t nextVertex = 0;
        std::int32_t partCursor = 0;
    };

    bool Entry(std::int32_t record, IndexEntry& entry);
    // False, counting it, for a record the format cannot hold beside the file's type.
    bool BelongsInFile(std::int32_t record, std::int32_t shapeType);
    std::optional<Accepted> Accept(std::int32_t record);
    bool CheckLargePartStarts(const Accepted& record);
    // False when a vertex does not transform, or reading failed (see Failed).
    bool LargeRecordTransforms(const Accepted& record);
    // A large record that still reaches one formatter in one piece (a polygon, for formats
    // that ask for whole polygons).
    bool GoesWhole(const Accepted& record) const;
    void AddWhole(const Accepted& record, Chunk& chunk);
    bool AddLargePiece(Chunk& chunk);
    bool PartStartOf(const Accepted& record, std::int32_t part, std::int32_t& start);
    bool PartTypeOf(const Accepted& record, std::int32_t part, std::int32_t& type);
    RecordPiece PieceOf(const Accepted& record) const;
    // Reads the window ahead for the record the visit takes next.
    void ReadAheadFor(std::int32_t position);
    void ReadRows(Chunk& chunk);
    // The rows of records in the visit's order: runs of them close together read at once.
    void ReadScatteredRows(Chunk& chunk);
    void GiveRow(RecordPiece& piece, std::size_t offset, bool held);
    // Bytes of the rows from record first to record last that the table holds.
    std::uint64_t RowBytesOf(std::int32_t first, std::int32_t last) const;
    // Bytes of the rows of chunk's records (there is at least one) with record's.
    std::uint64_t RowBytesWith(const Chunk& chunk, std::int32_t record) const;
    void Fail(const std::string& why);

    CShapefileSource& m_source;
    FormatNeeds m_needs;
    std::size_t m_nChunkBytes;
    CShpWindow m_window;
    shp::CRecordRanges m_used;
    std::vector<IndexEntry> m_entries;
    std::int32_t m_nEntriesFirst = 0;
    std::int32_t m_nNext = 0;
    std::optional<Accepted> m_pending;  // taken from the index, not yet in a chunk
    std::optional<LargeRecord> m_large;
    std::int64_t m_nSkipped = 0;
    std::int64_t m_nUntransformed = 0;
    std::vector<ForeignTypeCount> m_foreign;
    std::unique_ptr<IVertexTransform> m_pCheck;
    std::uint64_t m_nProgress = 0;
    std::unique_ptr<CRecordVisit> m_pVisit;  // null: the file's order
    bool m_bVisitsInOrder = false;
    std::uint64_t m_nVisitedBytes = 0;
    std::string m_strError;

    io::CReadFile m_table;
    std::uint32_t m_nTableRecords = 0;  // rows the file holds, at most what its header claims
    std::uint32_t m_nClaimedRecords = 0;
    std::int64_t m_nPastTableEnd = 0;
    std::uint32_t m_nTableHeader = 0;
    std::uint32_t m_nRowBytes = 0;
};

}  // namespace engine
