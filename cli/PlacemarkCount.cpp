#include "cli/PlacemarkCount.h"

namespace cli {

namespace {

constexpr std::string_view kPlacemarkTag = "<Placemark>";

class CPlacemarkCounter final : public engine::IChunkEncoder {
public:
    CPlacemarkCounter(std::unique_ptr<engine::IChunkEncoder> inner,
                      std::atomic<std::uint64_t>& placemarks)
        : m_pInner(std::move(inner)), m_nPlacemarks(placemarks) {}

    void Encode(engine::CByteBuffer& formatted, engine::ChunkPlace place,
                engine::EncodedChunk& out) override {
        m_nPlacemarks.fetch_add(CountPlacemarks(formatted.View()), std::memory_order_relaxed);
        m_pInner->Encode(formatted, place, out);
    }

private:
    std::unique_ptr<engine::IChunkEncoder> m_pInner;
    std::atomic<std::uint64_t>& m_nPlacemarks;
};

}  // namespace

std::uint64_t CountPlacemarks(std::string_view text) {
    std::uint64_t count = 0;
    for (std::size_t at = text.find(kPlacemarkTag); at != std::string_view::npos;
         at = text.find(kPlacemarkTag, at + kPlacemarkTag.size())) {
        ++count;
    }
    return count;
}

std::unique_ptr<engine::IChunkEncoder> CPlacemarkCounterFactory::NewEncoder() {
    std::unique_ptr<engine::IChunkEncoder> inner =
        m_pInner != nullptr ? m_pInner->NewEncoder() : std::make_unique<engine::CIdentityEncoder>();
    return std::make_unique<CPlacemarkCounter>(std::move(inner), m_nPlacemarks);
}

}  // namespace cli
