#include "engine/ChunkRows.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "dbf/DbfHeader.h"
#include "engine/RecordVisit.h"

namespace engine {

void CChunkRows::OpenTable(const std::string& dbfPath) {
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

std::uint64_t CChunkRows::BytesOf(std::int32_t first, std::int32_t last) const {
    if (!m_bWanted || m_nRowBytes == 0) {
        return 0;
    }
    const std::int64_t rows =
        std::max<std::int64_t>(0, std::min<std::int64_t>(last + 1, m_nTableRecords) - first);
    return static_cast<std::uint64_t>(rows) * m_nRowBytes;
}

std::uint64_t CChunkRows::BytesWith(const Chunk& chunk, std::int32_t record, bool scattered) const {
    return scattered ? BytesOf(0, static_cast<std::int32_t>(chunk.pieces.size()))
                     : BytesOf(chunk.pieces.front().view.index, record);
}

void CChunkRows::Give(RecordPiece& piece, std::size_t offset, bool held) {
    if (held) {
        piece.dbfOffset = static_cast<std::uint32_t>(offset);
        piece.dbfSize = m_nRowBytes;
    } else if (piece.beginsRecord &&
               static_cast<std::uint32_t>(piece.view.index) >= m_nTableRecords &&
               static_cast<std::uint32_t>(piece.view.index) < m_nClaimedRecords) {
        ++m_nPastTableEnd;
    }
}

void CChunkRows::ReadScattered(Chunk& chunk) {
    std::vector<RecordPiece>& pieces = chunk.pieces;
    const auto rowOf = [](const RecordPiece& piece) {
        return static_cast<std::uint32_t>(piece.view.index);
    };
    chunk.dbf.clear();
    for (std::size_t i = 0; i < pieces.size();) {
        const std::uint32_t first = rowOf(pieces[i]);
        if (first >= m_nTableRecords) {
            Give(pieces[i++], 0, false);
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
            Give(pieces[i], kept, held);
            kept += held ? m_nRowBytes : 0;
        }
        chunk.dbf.resize(kept);
    }
}

void CChunkRows::Read(Chunk& chunk, bool scattered) {
    if (!m_bWanted || !m_table.IsOpen() || m_nRowBytes == 0) {
        return;
    }
    if (scattered) {
        ReadScattered(chunk);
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
        Give(piece, row * m_nRowBytes, row < whole);
    }
}

}  // namespace engine
