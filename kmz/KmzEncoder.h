#pragma once
// The chunk encoder of a KMZ document: each worker deflates the chunks it formatted, so
// compression runs on every core.

#include <memory>

#include "engine/ChunkEncoder.h"

// The deflate level of KMZ output. Level 1 is zlib's fastest and keeps the archive's time
// within a small multiple of the plain document's; higher levels gain a few percent of size
// on coordinate text for several times the time.
inline constexpr int kKmzDeflateLevel = 1;

class CKmzEncoderFactory final : public engine::IChunkEncoderFactory {
public:
    explicit CKmzEncoderFactory(int level = kKmzDeflateLevel) : m_nLevel(level) {}
    std::unique_ptr<engine::IChunkEncoder> NewEncoder() override;

private:
    int m_nLevel;
};
