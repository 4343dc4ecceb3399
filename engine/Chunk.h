#pragma once
// One unit of work of the pipeline: the bytes of consecutive accepted records (or of a vertex
// range of one large record) as the reader cut them, and what the worker made of them.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/ByteBuffer.h"
#include "engine/ChunkEncoder.h"
#include "engine/RecordFormatter.h"

namespace engine {

// A part's vertex range within its record, [begin, end).
struct PartSpan {
    std::int32_t index;
    std::int32_t type;
    std::int32_t begin;
    std::int32_t end;
};

// A record, or the vertex range [firstVertex, firstVertex + vertexCount) of one, within a
// chunk: the parts it touches and where its vertex bytes lie in the chunk's input.
struct RecordPiece {
    RecordView view;  // dbfRow is set by the worker from dbfOffset and dbfSize
    std::uint32_t dbfOffset = 0;
    std::uint32_t dbfSize = 0;
    bool beginsRecord = true;
    bool endsRecord = true;
    std::int32_t firstVertex = 0;
    std::int32_t vertexCount = 0;
    std::size_t vertexBytes = 0;  // x/y pairs of firstVertex on, in input
    std::size_t zBytes = 0;       // z values of firstVertex on, in input
    bool hasZ = false;
    std::size_t partsBegin = 0;  // the parts the piece touches, in Chunk::parts
    std::size_t partsEnd = 0;
};

enum class ChunkKind { Header, Records, Footer };

// Buffer memory a chunk keeps from one use to the next: several times what an ordinary chunk
// formats to.
inline constexpr std::size_t kKeptBufferBytes = std::size_t{512} << 10;

struct Chunk {
    std::uint64_t sequence = 0;
    ChunkKind kind = ChunkKind::Records;
    std::vector<unsigned char> input;
    std::vector<RecordPiece> pieces;
    std::vector<PartSpan> parts;
    std::vector<unsigned char> dbf;
    // .shp bytes dealt with once this chunk is written, for progress.
    std::uint64_t progressBytes = 0;

    CByteBuffer formatted;
    EncodedChunk encoded;
    std::uint64_t failedVertices = 0;
    std::uint64_t untransformedRecords = 0;  // left out for a vertex that did not transform
    // What the chunk holds of the byte budget while it is in flight, and of that, what was
    // held for its text before it was formatted (then what it formatted to).
    std::uint64_t budgetBytes = 0;
    std::uint64_t formattedEstimate = 0;

    // Input and rows are needed no more once the chunk is formatted: an extreme chunk (a large
    // polygon whole) gives their memory back at once rather than while it waits to be written.
    void ReleaseLargeInput() {
        if (input.capacity() > kKeptBufferBytes) {
            std::vector<unsigned char>().swap(input);
        }
        if (dbf.capacity() > kKeptBufferBytes) {
            std::vector<unsigned char>().swap(dbf);
        }
    }

    // Keeps the memory of ordinary chunks for the next one; buffers that an extreme chunk (a
    // document of 300-digit coordinates, say) grew are given back, so that they do not stay
    // in every chunk of the pool.
    void Reset() {
        progressBytes = 0;
        budgetBytes = 0;
        formattedEstimate = 0;
        ReleaseLargeInput();
        input.clear();
        pieces.clear();
        parts.clear();
        dbf.clear();
        for (CByteBuffer* buffer : {&formatted, &encoded.bytes}) {
            if (buffer->Capacity() > kKeptBufferBytes) {
                buffer->Release();
            }
            buffer->Clear();
        }
        encoded.rawSize = 0;
        encoded.rawCrc32 = 0;
        encoded.hasCrc32 = false;
        failedVertices = 0;
        untransformedRecords = 0;
    }
};

}  // namespace engine
