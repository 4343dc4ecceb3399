/*
 * Writes a grouped document through another sink as a series of encoded pieces. Frames that arrive
 * already encoded are handed on as they are, while plain frames and folder text are gathered in
 * m_text and compressed together by the text encoder. Both routes end in the inner sink's Write,
 * so gathered bytes must be written before an encoded frame to keep the output in order.
 */
#include "cartography/GroupedArchiveSink.h"

#include <cerrno>
#include <vector>

#include "cartography/SpooledGroupSink.h"
#include "io/PositionalIo.h"

namespace cartography {

namespace {

// The plain bytes the sink gathers before it compresses them, as one piece.
constexpr std::size_t kPlainBatch = std::size_t{256} << 10;

class CGroupedArchiveSink final : public CSpooledGroupSink {
public:
    CGroupedArchiveSink(std::unique_ptr<engine::IOutputSink> inner, const CCartography& cartography,
                        std::unique_ptr<engine::IChunkEncoder> textEncoder)
        : CSpooledGroupSink(cartography),
          m_pInner(std::move(inner)),
          m_pTextEncoder(std::move(textEncoder)) {}

private:
    bool OpenTarget(const std::string& path) override { return m_pInner->Open(path); }
    bool CommitTarget() override { return m_pInner->Commit(); }
    void AbandonTarget() override { m_pInner->Abandon(); }
    int TargetError() const override { return m_pInner->Error(); }

    bool PassFrame(const GroupFrame& frame, std::string_view encoded) override {
        if (frame.plain) {
            return Gather(encoded);
        }
        // What was gathered comes earlier in the output than this frame. This must also run before
        // m_chunk is filled below, since EncodeGathered uses the same chunk.
        if (!EncodeGathered()) {
            return false;
        }
        m_chunk.bytes.Clear();
        m_chunk.bytes.Append(encoded);
        m_chunk.rawSize = frame.rawSize;
        m_chunk.rawCrc32 = frame.crc;
        m_chunk.hasCrc32 = frame.hasCrc;
        return m_pInner->Write(m_chunk);
    }
    bool PassText(std::string_view text) override { return Gather(text); }

    bool PlaceText(std::string_view text) override { return Gather(text); }
    bool PlaceSpooled(const GroupFrame& frame, std::uint64_t spoolOffset) override {
        m_read.resize(frame.length);
        const outcome::Result<std::size_t> got =
            io::ReadFullyAt(SpoolDescriptor(), spoolOffset, m_read.data(), m_read.size());
        // A read that succeeds but comes up short has no system error of its own, so it is
        // reported as EIO.
        if (!got || got.Value() != m_read.size()) {
            SetError(got ? EIO : got.Error().error);
            return false;
        }
        return PassFrame(frame, std::string_view(m_read.data(), m_read.size()));
    }
    // Writes the last gathered bytes, which may be too few to have filled a batch.
    bool EndPlacing() override { return EncodeGathered(); }

    // Plain bytes wait for their neighbours in the output, to be compressed with them.
    bool Gather(std::string_view bytes) {
        m_text.Append(bytes);
        // The batch size is a threshold, not a cap: 200 KiB gathered plus 100 KiB more is encoded
        // as one piece of 300 KiB.
        return m_text.Size() < kPlainBatch || EncodeGathered();
    }

    bool EncodeGathered() {
        // With nothing gathered, as between two encoded frames in a row, no empty piece is
        // written.
        if (m_text.Size() == 0) {
            return true;
        }
        m_pTextEncoder->Encode(m_text, {}, m_chunk);
        m_text.Clear();
        return m_pInner->Write(m_chunk);
    }

    std::unique_ptr<engine::IOutputSink> m_pInner;
    std::unique_ptr<engine::IChunkEncoder> m_pTextEncoder;
    engine::EncodedChunk m_chunk;
    engine::CByteBuffer m_text;  // plain bytes gathered, in the order of the output
    std::vector<char> m_read;
};

}  // namespace

std::unique_ptr<engine::IOutputSink> NewGroupedArchiveSink(
    std::unique_ptr<engine::IOutputSink> inner, const CCartography& cartography,
    std::unique_ptr<engine::IChunkEncoder> textEncoder) {
    return std::make_unique<CGroupedArchiveSink>(std::move(inner), cartography,
                                                 std::move(textEncoder));
}

}  // namespace cartography
