#include "kmz/IsalChunkDeflater.h"

#include <isa-l/crc.h>

#include <algorithm>

namespace kmz {

namespace {

// ISA-L counts input and output in 32 bits; larger chunks go in a piece at a time.
constexpr std::size_t kMaxPiece = std::size_t{1} << 30;
// Stored blocks for incompressible input, the flush marker and block headers.
constexpr std::size_t kOutputMargin = 1024;

std::uint32_t LevelBufferBytes(int level) {
    switch (level) {
        case 1:
            return ISAL_DEF_LVL1_DEFAULT;
        case 2:
            return ISAL_DEF_LVL2_DEFAULT;
        case 3:
            return ISAL_DEF_LVL3_DEFAULT;
        default:
            return 0;
    }
}

}  // namespace

CIsalChunkDeflater::CIsalChunkDeflater(int level) : m_nLevelBufferBytes(LevelBufferBytes(level)) {
    isal_deflate_init(&m_stream);
    m_stream.level = static_cast<std::uint32_t>(level);
    if (m_nLevelBufferBytes > 0) {
        m_pLevelBuffer = std::make_unique<std::uint8_t[]>(m_nLevelBufferBytes);
    }
    m_stream.gzip_flag = IGZIP_DEFLATE;
}

bool CIsalChunkDeflater::Deflate(std::string_view data, engine::CByteBuffer& out) {
    out.Clear();
    isal_deflate_reset(&m_stream);
    m_stream.level_buf = m_pLevelBuffer.get();
    m_stream.level_buf_size = m_nLevelBufferBytes;
    m_stream.end_of_stream = 0;
    m_stream.next_in = reinterpret_cast<std::uint8_t*>(const_cast<char*>(data.data()));
    std::size_t left = data.size();
    do {
        const std::size_t piece = std::min(left, kMaxPiece);
        left -= piece;
        m_stream.avail_in = static_cast<std::uint32_t>(piece);
        m_stream.flush = left > 0 ? NO_FLUSH : SYNC_FLUSH;
        // Until ISA-L has taken the piece and has room left over: it then holds nothing back.
        do {
            const std::size_t room = std::min(piece + piece / 8 + kOutputMargin, kMaxPiece);
            m_stream.next_out = reinterpret_cast<std::uint8_t*>(out.Reserve(room));
            m_stream.avail_out = static_cast<std::uint32_t>(room);
            if (isal_deflate(&m_stream) != COMP_OK) {
                return false;
            }
            out.Commit(reinterpret_cast<const char*>(m_stream.next_out));
        } while (m_stream.avail_in > 0 || m_stream.avail_out == 0);
    } while (left > 0);
    return true;
}

std::uint32_t IsalCrc32(std::string_view data) {
    return crc32_gzip_refl(0, reinterpret_cast<const unsigned char*>(data.data()), data.size());
}

}  // namespace kmz
