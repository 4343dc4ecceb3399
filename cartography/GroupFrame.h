#pragma once
// The frames of a chunk encoded for a document with folders: each group's bytes in the chunk
// come after a frame that tells the group, how many bytes follow and how they are encoded.

#include <cstdint>
#include <cstring>
#include <string_view>

#include "engine/ChunkEncoder.h"

namespace cartography {

struct GroupFrame {
    std::uint32_t group;
    std::uint32_t crc;
    std::uint64_t rawSize;
    std::uint64_t length;
    bool hasCrc;
    bool plain;  // left as they are for the sink to encode, with its neighbours in the output
};

inline void AppendFrame(engine::CByteBuffer& out, const GroupFrame& frame) {
    out.Append(std::string_view(reinterpret_cast<const char*>(&frame), sizeof frame));
}

// Calls keep with each frame of chunk and the encoded bytes after it. False when a frame is
// cut short or keep refuses one.
template <typename KeepFn>
bool ForEachFrame(const engine::EncodedChunk& chunk, KeepFn&& keep) {
    std::string_view bytes = chunk.bytes.View();
    while (bytes.size() >= sizeof(GroupFrame)) {
        GroupFrame frame{};
        std::memcpy(&frame, bytes.data(), sizeof frame);
        bytes.remove_prefix(sizeof frame);
        if (frame.length > bytes.size()) {
            return false;
        }
        const std::string_view encoded = bytes.substr(0, frame.length);
        bytes.remove_prefix(frame.length);
        if (!keep(frame, encoded)) {
            return false;
        }
    }
    return bytes.empty();
}

}  // namespace cartography
