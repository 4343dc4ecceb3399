#pragma once
// The chunk encoder of a KMZ document: each worker deflates the chunks it formatted, so
// compression runs on every core.

#include <cstddef>
#include <memory>

#include "engine/ChunkEncoder.h"

namespace kmz {

// The library that deflates the chunks: both write raw deflate that joins the same way.
enum class DeflateLibrary { Zlib, Isal };

// The deflate library and level of KMZ output (the library's own numbering). On coordinate
// text ISA-L's level 2 is both faster and smaller than its level 1, and three times as fast as
// zlib's fastest level with a fifth less output: a KMZ then takes under twice a KML's time
// even on two cores (see kmz_bench).
inline constexpr DeflateLibrary kKmzDeflateLibrary = DeflateLibrary::Isal;
inline constexpr int kKmzDeflateLevel = 2;

// Chunks twice the engine's default: each chunk's deflate starts with no history and builds
// its own code tables, which on coordinate text costs a twentieth of the output at 64 KiB
// and more in time, with as many hand-offs to the writer (see kmz_bench's BM_KmzChunkBytes).
inline constexpr std::size_t kKmzChunkBytes = std::size_t{128} << 10;

class CKmzEncoderFactory final : public engine::IChunkEncoderFactory {
public:
    explicit CKmzEncoderFactory(int level = kKmzDeflateLevel,
                                DeflateLibrary library = kKmzDeflateLibrary)
        : m_nLevel(level), m_nLibrary(library) {}
    std::unique_ptr<engine::IChunkEncoder> NewEncoder() override;
    std::size_t PreferredChunkBytes() const override { return kKmzChunkBytes; }

private:
    int m_nLevel;
    DeflateLibrary m_nLibrary;
};

}  // namespace kmz
