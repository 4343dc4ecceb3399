#pragma once
// Raw deflate of one chunk on its own with Intel's ISA-L, ending on a sync flush as
// CChunkDeflater does, so that the pieces join into one stream the same way; several times
// faster than zlib's fastest level on coordinate text, and smaller.

#include <isa-l/igzip_lib.h>

#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/ByteBuffer.h"

namespace kmz {

// One per thread: the stream and its level buffer are reused by each chunk.
class CIsalChunkDeflater {
public:
    // level: ISA-L's, 0 to ISAL_DEF_MAX_LEVEL.
    explicit CIsalChunkDeflater(int level);
    CIsalChunkDeflater(const CIsalChunkDeflater&) = delete;
    CIsalChunkDeflater& operator=(const CIsalChunkDeflater&) = delete;

    // Replaces out with data compressed with no history from earlier chunks, byte-aligned and
    // without a final block. False when ISA-L refused the level or its buffer.
    bool Deflate(std::string_view data, engine::CByteBuffer& out);

private:
    isal_zstream m_stream{};
    std::unique_ptr<std::uint8_t[]> m_pLevelBuffer;
    std::uint32_t m_nLevelBufferBytes = 0;
};

// The CRC-32 of a zip entry (ISA-L's, the same as zlib's crc32).
std::uint32_t IsalCrc32(std::string_view data);

}  // namespace kmz
