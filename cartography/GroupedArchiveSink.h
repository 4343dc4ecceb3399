#pragma once
// The sink of a document with folders over another output (a KMZ archive): encoded groups
// pass into it as they come; the folders' text and the small plain pieces are gathered in the
// output's order and encoded together on the way.

#include <memory>

#include "engine/ChunkEncoder.h"
#include "engine/OutputSink.h"

namespace cartography {

class CCartography;

// inner: the output's sink; textEncoder: the output's encoder, for what is gathered;
// cartography: borrowed.
std::unique_ptr<engine::IOutputSink> NewGroupedArchiveSink(
    std::unique_ptr<engine::IOutputSink> inner, const CCartography& cartography,
    std::unique_ptr<engine::IChunkEncoder> textEncoder);

}  // namespace cartography
