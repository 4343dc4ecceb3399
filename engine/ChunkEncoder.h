#pragma once
// The chunk encoder extension point: turns one formatted chunk into the bytes that go to the
// output (as they are, or compressed), on the worker that formatted it.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/ByteBuffer.h"

namespace engine {

// A chunk on its way to the ordered writer.
struct EncodedChunk {
    CByteBuffer bytes;           // what the output sink writes
    std::uint64_t rawSize = 0;   // formatted bytes before encoding
    std::uint32_t rawCrc32 = 0;  // CRC-32 of the formatted bytes, where the encoder computes it
    bool hasCrc32 = false;
};

// Where a chunk lies in the document: the header is in the first chunk, the footer in the
// last (a document may be a single chunk that is both).
struct ChunkPlace {
    bool first = false;
    bool last = false;
};

// Per worker; never shared between threads.
class IChunkEncoder {
public:
    virtual ~IChunkEncoder() = default;
    // Encodes formatted into out (whose buffer holds an earlier chunk's memory to reuse).
    // May take formatted's memory (swap), since the worker clears it afterwards. Each chunk is
    // encoded on its own: a compressing encoder ends every chunk on a flush so that the
    // chunks concatenate, and finishes its stream in the last one.
    virtual void Encode(CByteBuffer& formatted, ChunkPlace place, EncodedChunk& out) = 0;
};

class IChunkEncoderFactory {
public:
    virtual ~IChunkEncoderFactory() = default;
    // One per worker, from the thread that starts the conversion.
    virtual std::unique_ptr<IChunkEncoder> NewEncoder() = 0;
    // The .shp bytes per chunk the encoder works best on, for a conversion whose settings
    // leave the size to the engine; 0 when any size does.
    virtual std::size_t PreferredChunkBytes() const { return 0; }
};

// Hands the formatted bytes on unchanged: the plain document.
class CIdentityEncoder final : public IChunkEncoder {
public:
    void Encode(CByteBuffer& formatted, ChunkPlace /*place*/, EncodedChunk& out) override {
        out.rawSize = formatted.Size();
        out.hasCrc32 = false;
        out.bytes.Swap(formatted);
    }
};

}  // namespace engine
