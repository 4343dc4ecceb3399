#pragma once
// Raw deflate of one chunk of a document on its own, so that chunks compressed on different
// threads concatenate, in order, into one valid deflate stream.

#include <zlib.h>

#include <cstdint>
#include <string_view>

#include "engine/ByteBuffer.h"

namespace kmz {

// One per thread: holds a zlib stream that each chunk reuses.
class CChunkDeflater {
public:
    explicit CChunkDeflater(int level);
    ~CChunkDeflater();
    CChunkDeflater(const CChunkDeflater&) = delete;
    CChunkDeflater& operator=(const CChunkDeflater&) = delete;

    // Replaces out with data compressed with no history from earlier chunks, ending on a sync
    // flush: byte-aligned, with no final block, so that the next chunk's data can follow and
    // kDeflateFinalBlock can end the stream. False only when zlib could not get its memory.
    bool Deflate(std::string_view data, engine::CByteBuffer& out);

private:
    bool Run(int flush, engine::CByteBuffer& out);

    z_stream m_stream{};
    bool m_bReady = false;
};

std::uint32_t Crc32(std::string_view data);
// The CRC-32 of two pieces one after the other, from the pieces' own CRCs.
std::uint32_t CombineCrc(std::uint32_t first, std::uint32_t second, std::uint64_t secondLength);

// An empty final block (fixed Huffman codes, end of block only): ends a stream of chunks that
// all ended on a flush. Ending the stream apart from the chunks lets the container finish it
// without knowing which chunk came last.
inline constexpr std::string_view kDeflateFinalBlock{"\x03\x00", 2};

}  // namespace kmz
