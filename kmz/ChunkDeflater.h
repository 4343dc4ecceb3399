#pragma once
// Raw deflate of one chunk of a document on its own, so that chunks compressed on different
// threads concatenate, in order, into one valid deflate stream.

#include <zlib.h>

#include <cstdint>
#include <string>
#include <string_view>

// One chunk's piece of the stream with what the zip container needs to know of its input.
struct DeflatedChunk {
    std::string bytes;         // raw deflate data
    std::uint32_t crc = 0;     // CRC-32 of the uncompressed chunk
    std::uint64_t length = 0;  // length of the uncompressed chunk
    bool last = false;         // ends the stream with a final block
};

// Whether a chunk continues the stream or finishes it.
enum class ChunkEnd { Flush, Finish };

// One per thread: holds a zlib stream that each chunk reuses.
class CChunkDeflater {
public:
    explicit CChunkDeflater(int level);
    ~CChunkDeflater();
    CChunkDeflater(const CChunkDeflater&) = delete;
    CChunkDeflater& operator=(const CChunkDeflater&) = delete;

    // Compresses data into chunk with no history from earlier chunks. A chunk that does not
    // finish the stream ends on a sync flush: byte-aligned, with no final block. False only
    // when zlib could not get its memory.
    bool Deflate(std::string_view data, ChunkEnd end, DeflatedChunk& chunk);

private:
    bool Run(int flush, std::string& out);

    z_stream m_stream{};
    bool m_bReady = false;
};

// The CRC-32 of two pieces one after the other, from the pieces' own CRCs.
std::uint32_t CombineCrc(std::uint32_t first, std::uint32_t second, std::uint64_t secondLength);

// An empty final block (fixed Huffman codes, end of block only): finishes a stream whose
// chunks all ended on a flush.
inline constexpr std::string_view kDeflateFinalBlock{"\x03\x00", 2};
