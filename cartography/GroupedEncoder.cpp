#include "cartography/GroupedEncoder.h"

#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "cartography/GroupFrame.h"
#include "cartography/GroupMarks.h"

namespace cartography {

namespace {

// A group's bytes in a chunk are compressed on the worker from this size; smaller ones (a
// folder of a few placemarks, when a field of many values makes the folders) would compress
// poorly on their own, and go plain to the sink, which compresses them together with the
// folders' text in the order of the output.
constexpr std::size_t kSmallestEncodedPiece = std::size_t{32} << 10;
class CGroupedEncoder final : public engine::IChunkEncoder {
public:
    // inner: null for the bytes as they are.
    explicit CGroupedEncoder(std::unique_ptr<engine::IChunkEncoder> inner)
        : m_pInner(std::move(inner)) {}

    void Encode(engine::CByteBuffer& formatted, engine::ChunkPlace place,
                engine::EncodedChunk& out) override {
        if (m_pInner == nullptr) {
            EncodePlain(formatted.View(), out);
            return;
        }
        Split(formatted.View());
        out.bytes.Clear();
        out.rawSize = formatted.Size();
        out.hasCrc32 = true;
        for (const std::uint32_t group : m_order) {
            engine::CByteBuffer& bytes = m_buffers[m_index[group]];
            if (bytes.Size() < kSmallestEncodedPiece) {
                const GroupFrame frame{group, 0, bytes.Size(), bytes.Size(), true, true};
                AppendFrame(out.bytes, frame);
                out.bytes.Append(bytes.View());
                continue;
            }
            engine::ChunkPlace piece;
            piece.first = place.first && group == kHeaderGroup;
            piece.last = place.last && group == kFooterGroup;
            m_pInner->Encode(bytes, piece, m_encoded);
            const GroupFrame frame{group,
                                   m_encoded.rawCrc32,
                                   m_encoded.rawSize,
                                   m_encoded.bytes.Size(),
                                   m_encoded.hasCrc32,
                                   false};
            AppendFrame(out.bytes, frame);
            out.bytes.Append(m_encoded.bytes.View());
        }
    }

private:
    struct Run {
        std::uint32_t group;
        std::size_t begin;
        std::size_t end;
    };

    // Bytes as they are go from the chunk straight to their frames, copied once.
    void EncodePlain(std::string_view text, engine::EncodedChunk& out) {
        FindRuns(text);
        m_index.clear();
        m_order.clear();
        m_sizes.clear();
        for (const Run& run : m_runs) {
            const auto [at, added] = m_index.try_emplace(run.group, m_order.size());
            if (added) {
                m_order.push_back(run.group);
                m_sizes.push_back(0);
            }
            m_sizes[at->second] += run.end - run.begin;
        }
        std::size_t total = 0;
        m_places.clear();
        for (std::size_t i = 0; i < m_order.size(); ++i) {
            m_places.push_back(total + sizeof(GroupFrame));
            total += sizeof(GroupFrame) + m_sizes[i];
        }
        out.bytes.Clear();
        char* bytes = out.bytes.Reserve(total);
        for (std::size_t i = 0; i < m_order.size(); ++i) {
            const GroupFrame frame{m_order[i], 0, m_sizes[i], m_sizes[i], false, true};
            std::memcpy(bytes + m_places[i] - sizeof frame, &frame, sizeof frame);
        }
        for (const Run& run : m_runs) {
            std::size_t& place = m_places[m_index[run.group]];
            std::memcpy(bytes + place, text.data() + run.begin, run.end - run.begin);
            place += run.end - run.begin;
        }
        out.bytes.Commit(bytes + total);
        out.rawSize = text.size();
        out.hasCrc32 = true;
    }

    // The chunk's bytes between the marks, with the group of each.
    void FindRuns(std::string_view text) {
        m_runs.clear();
        std::uint32_t group = kHeaderGroup;
        std::size_t at = 0;
        while (at < text.size()) {
            const std::size_t mark = text.find(kGroupMark, at);
            const std::size_t end = mark == std::string_view::npos ? text.size() : mark;
            if (end > at) {
                m_runs.push_back({group, at, end});
            }
            if (mark == std::string_view::npos || mark + kGroupMarkBytes > text.size()) {
                break;
            }
            group = GroupOfMark(text, mark);
            at = mark + kGroupMarkBytes;
        }
    }

    engine::CByteBuffer& BufferOf(std::uint32_t group) {
        const auto [at, added] = m_index.try_emplace(group, m_order.size());
        if (added) {
            m_order.push_back(group);
            if (m_buffers.size() < m_order.size()) {
                m_buffers.emplace_back();
            }
            m_buffers[at->second].Clear();
        }
        return m_buffers[at->second];
    }

    void Split(std::string_view text) {
        FindRuns(text);
        m_index.clear();
        m_order.clear();
        for (const Run& run : m_runs) {
            BufferOf(run.group).Append(text.substr(run.begin, run.end - run.begin));
        }
    }

    std::unique_ptr<engine::IChunkEncoder> m_pInner;
    std::unordered_map<std::uint32_t, std::size_t> m_index;
    std::vector<std::uint32_t> m_order;
    std::vector<engine::CByteBuffer> m_buffers;
    engine::EncodedChunk m_encoded;
    std::vector<Run> m_runs;
    std::vector<std::size_t> m_sizes;   // of each group in m_order
    std::vector<std::size_t> m_places;  // where each group's next bytes go
};

}  // namespace

std::unique_ptr<engine::IChunkEncoder> NewGroupedEncoder(
    std::unique_ptr<engine::IChunkEncoder> inner) {
    return std::make_unique<CGroupedEncoder>(std::move(inner));
}

}  // namespace cartography
