#pragma once
// The encoder of a document with folders: splits every chunk by the group marks the
// formatters wrote and puts each group's bytes after a frame (cartography/GroupFrame.h),
// encoded on the worker when they are large enough to compress well on their own.

#include <memory>

#include "engine/ChunkEncoder.h"

namespace cartography {

// inner: the output's encoder; null for the bytes as they are.
std::unique_ptr<engine::IChunkEncoder> NewGroupedEncoder(
    std::unique_ptr<engine::IChunkEncoder> inner);

}  // namespace cartography
