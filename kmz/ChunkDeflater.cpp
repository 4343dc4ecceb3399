#include "kmz/ChunkDeflater.h"

#include <algorithm>

namespace kmz {

namespace {

// zlib counts input and output in unsigned int; larger chunks go in a piece at a time.
constexpr std::size_t kMaxPiece = std::size_t{1} << 30;
// Room for the flush marker, which deflateBound does not count.
constexpr std::size_t kFlushMargin = 64;
constexpr int kMemLevel = 8;

}  // namespace

CChunkDeflater::CChunkDeflater(int level) {
    m_bReady = deflateInit2(&m_stream, level, Z_DEFLATED, -MAX_WBITS, kMemLevel,
                            Z_DEFAULT_STRATEGY) == Z_OK;
}

CChunkDeflater::~CChunkDeflater() {
    if (m_bReady) {
        deflateEnd(&m_stream);
    }
}

bool CChunkDeflater::Deflate(std::string_view data, engine::CByteBuffer& out) {
    out.Clear();
    if (!m_bReady || deflateReset(&m_stream) != Z_OK) {
        return false;
    }
    m_stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    std::size_t left = data.size();
    do {
        const std::size_t piece = std::min(left, kMaxPiece);
        left -= piece;
        m_stream.avail_in = static_cast<uInt>(piece);
        if (!Run(left > 0 ? Z_NO_FLUSH : Z_SYNC_FLUSH, out)) {
            return false;
        }
    } while (left > 0);
    return true;
}

// Calls deflate until it has taken all its input and, for the flush, written all its output.
bool CChunkDeflater::Run(int flush, engine::CByteBuffer& out) {
    for (;;) {
        // Enough for all the input left, so that one call usually does.
        const std::size_t room =
            std::min(deflateBound(&m_stream, m_stream.avail_in) + kFlushMargin, kMaxPiece);
        m_stream.next_out = reinterpret_cast<Bytef*>(out.Reserve(room));
        m_stream.avail_out = static_cast<uInt>(room);
        const int result = deflate(&m_stream, flush);
        out.Commit(reinterpret_cast<const char*>(m_stream.next_out));
        if (result == Z_STREAM_ERROR) {
            return false;
        }
        if (m_stream.avail_in == 0 && (flush == Z_NO_FLUSH || m_stream.avail_out > 0)) {
            return true;
        }
    }
}

std::uint32_t Crc32(std::string_view data) {
    return static_cast<std::uint32_t>(
        crc32_z(0, reinterpret_cast<const Bytef*>(data.data()), data.size()));
}

std::uint32_t CombineCrc(std::uint32_t first, std::uint32_t second, std::uint64_t secondLength) {
    return static_cast<std::uint32_t>(
        crc32_combine(first, second, static_cast<z_off_t>(secondLength)));
}

}  // namespace kmz
