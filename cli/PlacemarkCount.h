#pragma once
// Counts the placemarks of a document on its way out: an encoder that looks at every chunk as
// the formatter wrote it, before any compression, and hands it on to the encoder it wraps.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/ChunkEncoder.h"

namespace cli {

// The placemarks that start in text.
std::uint64_t CountPlacemarks(std::string_view text);

class CPlacemarkCounterFactory final : public engine::IChunkEncoderFactory {
public:
    // inner: the encoder that writes the chunks, or null for the bytes as they are. Borrowed.
    explicit CPlacemarkCounterFactory(engine::IChunkEncoderFactory* inner) : m_pInner(inner) {}
    std::unique_ptr<engine::IChunkEncoder> NewEncoder() override;
    std::size_t PreferredChunkBytes() const override {
        return m_pInner != nullptr ? m_pInner->PreferredChunkBytes() : 0;
    }
    // The placemarks of every chunk encoded so far, on every worker.
    std::uint64_t Placemarks() const { return m_nPlacemarks.load(std::memory_order_relaxed); }

private:
    engine::IChunkEncoderFactory* m_pInner;
    std::atomic<std::uint64_t> m_nPlacemarks{0};
};

}  // namespace cli
