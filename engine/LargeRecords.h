#pragma once
// Records larger than a chunk, cut into vertex ranges, each a chunk of its own with the parts
// it touches, so that no such record is ever held whole; the vertices are read straight from
// the file, past the reader's window.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/Chunk.h"
#include "engine/RecordAccepter.h"
#include "engine/RecordFormatter.h"
#include "engine/ShapefileSource.h"
#include "engine/ShpWindow.h"
#include "engine/VertexTransform.h"

namespace engine {

class CLargeRecords {
public:
    CLargeRecords(CShapefileSource& source, CShpWindow& window, const FormatNeeds& needs,
                  std::size_t chunkBytes)
        : m_source(source), m_window(window), m_needs(needs), m_nChunkBytes(chunkBytes) {}

    // A large record that still reaches one formatter in one piece (a polygon, for formats
    // that ask for whole polygons).
    bool GoesWhole(const AcceptedRecord& record) const;
    // False when a vertex of record does not transform through check, or reading failed.
    bool Transforms(const AcceptedRecord& record, IVertexTransform& check);

    // record is cut from now on, a piece per call of AddPiece until its last.
    void Start(const AcceptedRecord& record) { m_current = Current{record}; }
    bool Cutting() const { return m_current.has_value(); }
    // The next vertex range of the record being cut into chunk (empty). False when reading
    // failed.
    bool AddPiece(Chunk& chunk);

    bool Failed() const { return !m_strError.empty(); }
    const std::string& Error() const { return m_strError; }

private:
    struct Current {
        AcceptedRecord record;
        std::int32_t nextVertex = 0;
        std::int32_t partCursor = 0;  // the first part not yet wholly in a piece
    };

    bool PartStartOf(const AcceptedRecord& record, std::int32_t part, std::int32_t& start);
    bool PartTypeOf(const AcceptedRecord& record, std::int32_t part, std::int32_t& type);
    // The little-endian 32-bit word at offset of the .shp.
    bool WordAt(std::uint64_t offset, std::int32_t& word);
    void Fail();

    CShapefileSource& m_source;
    CShpWindow& m_window;
    FormatNeeds m_needs;
    std::size_t m_nChunkBytes;
    std::optional<Current> m_current;
    std::string m_strError;
};

}  // namespace engine
