#pragma once
// What one worker thread does with a chunk: decodes the vertices of its records a batch at
// a time into arrays of its own, passes them through the vertex transform and the record
// formatter, and encodes the result.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/Chunk.h"
#include "engine/ChunkEncoder.h"
#include "engine/RecordFormatter.h"
#include "engine/VertexTransform.h"

namespace engine {

class CChunkWorker {
public:
    // transform may be null.
    CChunkWorker(std::unique_ptr<IRecordFormatter> formatter,
                 std::unique_ptr<IVertexTransform> transform,
                 std::unique_ptr<IChunkEncoder> encoder);

    // Fills chunk.encoded (and chunk.failedVertices, chunk.untransformedRecords); place tells
    // the encoder where the chunk lies in the document. With a transform, a whole record with
    // a vertex that does not transform is left out: its vertices are all transformed before
    // the formatter sees any of it.
    void Process(Chunk& chunk, ChunkPlace place);

private:
    void FormatPiece(const Chunk& chunk, const RecordPiece& piece);
    void FormatVertices(const Chunk& chunk, const RecordPiece& piece, std::int32_t partBegin,
                        std::int32_t from, std::int32_t to, std::uint64_t& failed);
    void FormatTransformed(const RecordPiece& piece, std::int32_t partBegin, std::int32_t from,
                           std::int32_t to);
    // Decodes and transforms the whole record into the record arrays; the vertices that failed.
    std::uint64_t TransformRecord(const Chunk& chunk, const RecordPiece& piece);
    void ReleaseLargeRecord();

    std::unique_ptr<IRecordFormatter> m_pFormatter;
    std::unique_ptr<IVertexTransform> m_pTransform;
    std::unique_ptr<IChunkEncoder> m_pEncoder;
    std::vector<double> m_x;
    std::vector<double> m_y;
    std::vector<double> m_z;
    // A whole record's transformed vertices (a whole record is at most a chunk).
    std::vector<double> m_recordX;
    std::vector<double> m_recordY;
    std::vector<double> m_recordZ;
    bool m_bRecordTransformed = false;
    CByteBuffer* m_pOut = nullptr;
    std::uint64_t m_nFailed = 0;
    std::uint64_t m_nUntransformed = 0;
};

}  // namespace engine
