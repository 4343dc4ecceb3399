#pragma once
// The output of a document with folders: the formatters write placemarks, each after a group
// mark, in the order the records come (folder by folder where the engine can read them so,
// in file order otherwise); the encoder splits every chunk by group and encodes each group's
// bytes on the worker (compressed for KMZ), but for small ones, which the archive's sink
// compresses together with their neighbours in the output. Both sinks write each folder as it comes
// while the records come folder by folder, the archive's deflated pieces as much as the plain
// file's bytes; the folders that come out of their order wait in a temporary file until the
// end, when they are written in their place. The factories here assemble the output from its
// parts: the encoder (cartography/GroupedEncoder.h), the sinks over the shared spool
// (cartography/SpooledGroupSink.h).

#include <cstddef>
#include <memory>

#include "cartography/StyledPlacemarks.h"
#include "engine/ChunkEncoder.h"
#include "engine/OutputSink.h"

namespace cartography {

class CCartography;

class CGroupedEncoderFactory final : public engine::IChunkEncoderFactory {
public:
    // inner: the encoder of the output (borrowed); null for the bytes as they are.
    explicit CGroupedEncoderFactory(engine::IChunkEncoderFactory* inner) : m_pInner(inner) {}
    std::unique_ptr<engine::IChunkEncoder> NewEncoder() override;
    std::size_t PreferredChunkBytes() const override {
        return m_pInner != nullptr ? m_pInner->PreferredChunkBytes() : 0;
    }
    // An encoder of the output itself, for the folders' text.
    std::unique_ptr<engine::IChunkEncoder> NewInnerEncoder();

private:
    engine::IChunkEncoderFactory* m_pInner;
};

// The sink of a plain .kml with folders: the file itself. The first folder's placemarks go
// straight into it, and so do the others while the records come folder by folder; any other
// folder is copied into place at the end by the kernel (copy_file_range), without a pass
// through this process's memory.
class CGroupedFileSinkFactory final : public engine::IOutputSinkFactory {
public:
    // cartography: whose styling tells the folders once prepared (borrowed).
    explicit CGroupedFileSinkFactory(const CCartography& cartography)
        : m_cartography(cartography) {}
    std::unique_ptr<engine::IOutputSink> NewSink() override;

private:
    const CCartography& m_cartography;
};

// The sink of a document with folders over another output (a KMZ archive): the header and
// each folder's encoded pieces pass into it as they come, as the plain file's sink writes
// them; the folders' text and the small pieces are gathered in the output's order and
// encoded together on the way; any folder out of its order is passed from the spool at the
// end.
class CGroupedSinkFactory final : public engine::IOutputSinkFactory {
public:
    // inner: the output's sink; cartography: whose styling tells the folders once prepared;
    // encoders: for the folders' text. All borrowed.
    CGroupedSinkFactory(engine::IOutputSinkFactory& inner, const CCartography& cartography,
                        CGroupedEncoderFactory& encoders)
        : m_inner(inner), m_cartography(cartography), m_encoders(encoders) {}
    std::unique_ptr<engine::IOutputSink> NewSink() override;

private:
    engine::IOutputSinkFactory& m_inner;
    const CCartography& m_cartography;
    CGroupedEncoderFactory& m_encoders;
};

}  // namespace cartography
