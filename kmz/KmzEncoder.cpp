#include "kmz/KmzEncoder.h"

#include "kmz/ChunkDeflater.h"
#include "kmz/IsalChunkDeflater.h"

namespace kmz {

namespace {

// Every chunk, the last too, ends on a flush: the archive ends the stream, so chunks need
// not know their place.
template <typename Deflater, std::uint32_t (*Crc)(std::string_view)>
class CKmzEncoder final : public engine::IChunkEncoder {
public:
    explicit CKmzEncoder(int level) : m_deflater(level) {}

    void Encode(engine::CByteBuffer& formatted, engine::ChunkPlace /*place*/,
                engine::EncodedChunk& out) override {
        out.rawSize = formatted.Size();
        out.rawCrc32 = Crc(formatted.View());
        // Without a CRC the sink refuses the chunk, so a failure cannot pass unnoticed.
        out.hasCrc32 = m_deflater.Deflate(formatted.View(), out.bytes);
    }

private:
    Deflater m_deflater;
};

}  // namespace

std::unique_ptr<engine::IChunkEncoder> CKmzEncoderFactory::NewEncoder() {
    if (m_nLibrary == DeflateLibrary::Isal) {
        return std::make_unique<CKmzEncoder<CIsalChunkDeflater, IsalCrc32>>(m_nLevel);
    }
    return std::make_unique<CKmzEncoder<CChunkDeflater, Crc32>>(m_nLevel);
}

}  // namespace kmz
