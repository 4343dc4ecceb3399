#include "kmz/ChunkDeflater.h"

#include <algorithm>
#include <limits>

namespace {

// zlib counts input and output in unsigned int; larger chunks go in a piece at a time.
constexpr std::size_t kMaxPiece = std::size_t{1} << 30;
// Room for the flush markers that deflateBound does not count.
constexpr std::size_t kFlushMargin = 64;
constexpr int kMemLevel = 8;

std::uint32_t Crc32(std::string_view data) {
    return static_cast<std::uint32_t>(
        crc32_z(0, reinterpret_cast<const Bytef*>(data.data()), data.size()));
}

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

bool CChunkDeflater::Deflate(std::string_view data, ChunkEnd end, DeflatedChunk& chunk) {
    chunk.bytes.clear();
    chunk.crc = Crc32(data);
    chunk.length = data.size();
    chunk.last = end == ChunkEnd::Finish;
    if (!m_bReady || deflateReset(&m_stream) != Z_OK) {
        return false;
    }
    const std::size_t bound = deflateBound(&m_stream, std::min(data.size(), kMaxPiece));
    chunk.bytes.reserve(bound + kFlushMargin);
    m_stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    std::size_t left = data.size();
    do {
        const std::size_t piece = std::min(left, kMaxPiece);
        left -= piece;
        m_stream.avail_in = static_cast<uInt>(piece);
        const int flush = left > 0 ? Z_NO_FLUSH : (chunk.last ? Z_FINISH : Z_SYNC_FLUSH);
        if (!Run(flush, chunk.bytes)) {
            return false;
        }
    } while (left > 0);
    return true;
}

// Calls deflate until it has taken all its input and, for a flush, written all its output.
bool CChunkDeflater::Run(int flush, std::string& out) {
    for (;;) {
        const std::size_t used = out.size();
        const std::size_t room = std::max(out.capacity() - used, kFlushMargin);
        out.resize(used + std::min(room, kMaxPiece));
        m_stream.next_out = reinterpret_cast<Bytef*>(out.data() + used);
        m_stream.avail_out = static_cast<uInt>(out.size() - used);
        const int result = deflate(&m_stream, flush);
        out.resize(out.size() - m_stream.avail_out);
        if (result == Z_STREAM_ERROR) {
            return false;
        }
        const bool inputTaken = m_stream.avail_in == 0;
        if (flush == Z_FINISH ? result == Z_STREAM_END
                              : inputTaken && (flush == Z_NO_FLUSH || m_stream.avail_out > 0)) {
            return true;
        }
    }
}

std::uint32_t CombineCrc(std::uint32_t first, std::uint32_t second, std::uint64_t secondLength) {
    return static_cast<std::uint32_t>(
        crc32_combine(first, second, static_cast<z_off_t>(secondLength)));
}
