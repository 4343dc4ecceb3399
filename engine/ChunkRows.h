#pragma once
// The .dbf rows of a chunk's records, read with the chunk when the format asks for them: in
// one read for records in the file's order, in runs of rows close together otherwise. Memory
// follows the bytes the table holds, never what its header claims.

#include <cstdint>
#include <string>

#include "engine/Chunk.h"
#include "engine/RecordFormatter.h"
#include "io/ReadFile.h"

namespace engine {

class CChunkRows {
public:
    explicit CChunkRows(const FormatNeeds& needs) : m_bWanted(needs.dbfRows) {}

    // A table that cannot be opened or is no dBASE file gives no rows; of one that ends
    // before the rows its header claims, only the rows the file holds are read.
    void OpenTable(const std::string& dbfPath);

    // Bytes of the rows of chunk's records (there is at least one) with record's: out of the
    // file's order (scattered) only the rows of the chunk's own records are kept.
    std::uint64_t BytesWith(const Chunk& chunk, std::int32_t record, bool scattered) const;
    // Gives each piece of chunk its row, where the table holds one.
    void Read(Chunk& chunk, bool scattered);

    // Records given no row because the table ends before the rows its header claims.
    std::int64_t RecordsPastTableEnd() const { return m_nPastTableEnd; }

private:
    // Bytes of the rows from record first to record last that the table holds.
    std::uint64_t BytesOf(std::int32_t first, std::int32_t last) const;
    // The rows of records in the visit's order: runs of them close together read at once.
    void ReadScattered(Chunk& chunk);
    void Give(RecordPiece& piece, std::size_t offset, bool held);

    bool m_bWanted;
    io::CReadFile m_table;
    std::uint32_t m_nTableRecords = 0;  // rows the file holds, at most what its header claims
    std::uint32_t m_nClaimedRecords = 0;
    std::int64_t m_nPastTableEnd = 0;
    std::uint32_t m_nTableHeader = 0;
    std::uint32_t m_nRowBytes = 0;
};

}  // namespace engine
