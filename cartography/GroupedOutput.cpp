#include "cartography/GroupedOutput.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "cartography/Cartography.h"
#include "cartography/FolderCursor.h"
#include "cartography/GroupMarks.h"
#include "io/OutputFile.h"
#include "io/PathHelpers.h"

namespace cartography {

namespace {

// What the encoder puts before each group's encoded bytes in a chunk.
struct Frame {
    std::uint32_t group;
    std::uint32_t crc;
    std::uint64_t rawSize;
    std::uint64_t length;
    bool hasCrc;
    bool plain;  // left as they are for the sink to encode, with its neighbours in the output
};

// A group's bytes in a chunk are compressed on the worker from this size; smaller ones (a
// folder of a few placemarks, when a field of many values makes the folders) would compress
// poorly on their own, and go plain to the sink, which compresses them together with the
// folders' text in the order of the output.
constexpr std::size_t kSmallestEncodedPiece = std::size_t{32} << 10;
// The plain bytes the sink gathers before it compresses them, as one piece.
constexpr std::size_t kPlainBatch = std::size_t{256} << 10;

// Calls keep with each frame of chunk and the encoded bytes after it. False when a frame is
// cut short or keep refuses one.
template <typename KeepFn>
bool ForEachFrame(const engine::EncodedChunk& chunk, KeepFn&& keep) {
    std::string_view bytes = chunk.bytes.View();
    while (bytes.size() >= sizeof(Frame)) {
        Frame frame{};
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
                const Frame frame{group, 0, bytes.Size(), bytes.Size(), true, true};
                out.bytes.Append(
                    std::string_view(reinterpret_cast<const char*>(&frame), sizeof frame));
                out.bytes.Append(bytes.View());
                continue;
            }
            engine::ChunkPlace piece;
            piece.first = place.first && group == kHeaderGroup;
            piece.last = place.last && group == kFooterGroup;
            m_pInner->Encode(bytes, piece, m_encoded);
            const Frame frame{group,
                              m_encoded.rawCrc32,
                              m_encoded.rawSize,
                              m_encoded.bytes.Size(),
                              m_encoded.hasCrc32,
                              false};
            out.bytes.Append(std::string_view(reinterpret_cast<const char*>(&frame), sizeof frame));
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
            m_places.push_back(total + sizeof(Frame));
            total += sizeof(Frame) + m_sizes[i];
        }
        out.bytes.Clear();
        char* bytes = out.bytes.Reserve(total);
        for (std::size_t i = 0; i < m_order.size(); ++i) {
            const Frame frame{m_order[i], 0, m_sizes[i], m_sizes[i], false, true};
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

// An unnamed file beside the output (so that its size counts where the output's does), or in
// the temporary folder when that is refused.
std::FILE* OpenSpool(const std::string& outputPath) {
    std::string name = io::JoinPath(io::GetFolder(outputPath), ".sendaro-folders-XXXXXX");
    const int descriptor = ::mkstemp(name.data());
    if (descriptor < 0) {
        return std::tmpfile();
    }
    ::unlink(name.c_str());
    std::FILE* file = ::fdopen(descriptor, "w+b");
    if (file == nullptr) {
        ::close(descriptor);
    }
    return file;
}

// The folders' pieces of the last styling prepared; none without one.
const std::vector<FolderItem>& LayoutOf(const CCartography& cartography) {
    static const std::vector<FolderItem> kNone;
    const CStyledPlacemarks* styling = cartography.Styling();
    return styling != nullptr ? styling->Layout() : kNone;
}

// The cursor of a conversion, made when the first group comes: the styling is prepared by
// then, and so is the order of the records.
CFolderCursor& CursorOf(std::optional<CFolderCursor>& cursor, const CCartography& cartography) {
    if (!cursor) {
        const std::vector<FolderItem>& layout = LayoutOf(cartography);
        cursor.emplace(layout, !layout.empty() && cartography.InFolderOrder());
    }
    return *cursor;
}

class CGroupedSink final : public engine::IOutputSink {
public:
    CGroupedSink(std::unique_ptr<engine::IOutputSink> inner, const CCartography& cartography,
                 std::unique_ptr<engine::IChunkEncoder> textEncoder)
        : m_pInner(std::move(inner)),
          m_cartography(cartography),
          m_pTextEncoder(std::move(textEncoder)) {}
    ~CGroupedSink() override { CloseSpool(); }

    bool Open(const std::string& path) override {
        if (!m_pInner->Open(path)) {
            return false;
        }
        m_pSpool = OpenSpool(path);
        if (m_pSpool == nullptr) {
            m_nError = errno;
            m_pInner->Abandon();
            return false;
        }
        return true;
    }

    bool Write(const engine::EncodedChunk& chunk) override {
        return ForEachFrame(chunk, [this](const Frame& frame, std::string_view encoded) {
            return Keep(frame, encoded);
        });
    }

    bool Commit() override {
        if (m_pSpool == nullptr || std::fflush(m_pSpool) != 0) {
            return Fail();
        }
        const std::vector<FolderItem>& layout = LayoutOf(m_cartography);
        for (std::size_t i = m_cursor ? m_cursor->NextItem() : 0; i < layout.size(); ++i) {
            const FolderItem& item = layout[i];
            if (!(item.group == FolderItem::kText ? WriteText(item.text)
                                                  : WriteGroup(item.group))) {
                return Fail();
            }
        }
        // Placemarks of a group no folder names (none, unless the table changed meanwhile)
        // are not lost: they go at the end.
        for (const std::uint32_t group : m_order) {
            if (group != kFooterGroup && !WriteGroup(group)) {
                return Fail();
            }
        }
        if (!WriteGroup(kFooterGroup) || !EncodeGathered()) {
            return Fail();
        }
        CloseSpool();
        return m_pInner->Commit();
    }

    void Abandon() override {
        CloseSpool();
        m_pInner->Abandon();
    }

    int ErrorNumber() const override { return m_nError != 0 ? m_nError : m_pInner->ErrorNumber(); }

private:
    struct Segment {
        std::uint64_t offset;
        Frame frame;
    };

    // The header and the groups the cursor lets through go straight into the inner sink, each
    // after the folders' text before it; the others wait in the spool.
    bool Keep(const Frame& frame, std::string_view encoded) {
        if (frame.group == kHeaderGroup) {
            return Pass(frame, encoded);
        }
        const FolderStep step = CursorOf(m_cursor, m_cartography).Arrive(frame.group);
        const std::vector<FolderItem>& layout = LayoutOf(m_cartography);
        for (std::size_t i = step.textBegin; i < step.textEnd; ++i) {
            if (layout[i].group == FolderItem::kText && !WriteText(layout[i].text)) {
                return false;
            }
        }
        if (step.direct) {
            return Pass(frame, encoded);
        }
        auto [at, added] = m_segments.try_emplace(frame.group);
        if (added) {
            m_order.push_back(frame.group);
        }
        at->second.push_back({m_nSpoolSize, frame});
        if (std::fwrite(encoded.data(), 1, encoded.size(), m_pSpool) != encoded.size()) {
            m_nError = errno;
            return false;
        }
        m_nSpoolSize += encoded.size();
        return true;
    }

    bool Pass(const Frame& frame, std::string_view encoded) {
        if (frame.plain) {
            return Gather(encoded);
        }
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

    bool WriteText(const std::string& text) { return Gather(text); }

    // Plain bytes wait for their neighbours in the output, to be compressed with them.
    bool Gather(std::string_view bytes) {
        m_text.Append(bytes);
        return m_text.Size() < kPlainBatch || EncodeGathered();
    }

    bool EncodeGathered() {
        if (m_text.Size() == 0) {
            return true;
        }
        m_pTextEncoder->Encode(m_text, {}, m_chunk);
        m_text.Clear();
        return m_pInner->Write(m_chunk);
    }

    // Writes the group's segments, once: a group written is forgotten.
    bool WriteGroup(std::uint32_t group) {
        const auto at = m_segments.find(group);
        if (at == m_segments.end()) {
            return true;
        }
        for (const Segment& segment : at->second) {
            m_read.resize(segment.frame.length);
            const ssize_t got = ::pread(::fileno(m_pSpool), m_read.data(), m_read.size(),
                                        static_cast<off_t>(segment.offset));
            if (got != static_cast<ssize_t>(m_read.size())) {
                m_nError = got < 0 ? errno : EIO;
                return false;
            }
            if (!Pass(segment.frame, std::string_view(m_read.data(), m_read.size()))) {
                return false;
            }
        }
        m_segments.erase(at);
        return true;
    }

    bool Fail() {
        Abandon();
        return false;
    }

    void CloseSpool() {
        if (m_pSpool != nullptr) {
            std::fclose(m_pSpool);
            m_pSpool = nullptr;
        }
    }

    std::unique_ptr<engine::IOutputSink> m_pInner;
    const CCartography& m_cartography;
    std::unique_ptr<engine::IChunkEncoder> m_pTextEncoder;
    std::optional<CFolderCursor> m_cursor;
    std::FILE* m_pSpool = nullptr;
    std::uint64_t m_nSpoolSize = 0;
    std::unordered_map<std::uint32_t, std::vector<Segment>> m_segments;
    std::vector<std::uint32_t> m_order;  // groups in the order first seen
    engine::EncodedChunk m_chunk;
    engine::CByteBuffer m_text;  // plain bytes gathered, in the order of the output
    std::vector<char> m_read;
    int m_nError = 0;
};

// A piece of the finished document: text, or bytes of the spool.
struct Piece {
    std::uint64_t outputOffset;
    std::string_view text;  // when length is 0
    std::uint64_t spoolOffset = 0;
    std::uint64_t length = 0;
};

class CGroupedFileSink final : public engine::IOutputSink {
public:
    explicit CGroupedFileSink(const CCartography& cartography) : m_cartography(cartography) {}
    ~CGroupedFileSink() override { CloseSpool(); }

    bool Open(const std::string& path) override {
        if (!m_output.Open(path)) {
            m_nError = m_output.GetError();
            return false;
        }
        m_pSpool = OpenSpool(path);
        if (m_pSpool == nullptr) {
            m_nError = errno;
            m_output.Abandon();
            return false;
        }
        return true;
    }

    bool Write(const engine::EncodedChunk& chunk) override {
        return ForEachFrame(chunk, [this](const Frame& frame, std::string_view encoded) {
            return Keep(frame.group, encoded);
        });
    }

    bool Commit() override {
        if (m_pSpool == nullptr || std::fflush(m_pSpool) != 0 ||
            std::fflush(m_output.GetFile()) != 0) {
            m_nError = errno;
            return Fail();
        }
        const std::vector<Piece> pieces = Pieces();
        if (!Place(pieces)) {
            return Fail();
        }
        CloseSpool();
        const bool committed = m_output.Commit();
        m_nError = m_output.GetError();
        return committed;
    }

    void Abandon() override {
        CloseSpool();
        m_output.Abandon();
    }

    int ErrorNumber() const override { return m_nError; }

private:
    struct Span {
        std::uint64_t offset;
        std::uint64_t length;
    };

    // The header and the groups the cursor lets through go straight into the file, each after
    // the folders' text before it; the others wait in the spool.
    bool Keep(std::uint32_t group, std::string_view bytes) {
        bool direct = group == kHeaderGroup;
        if (!direct) {
            const FolderStep step = CursorOf(m_cursor, m_cartography).Arrive(group);
            const std::vector<FolderItem>& layout = LayoutOf(m_cartography);
            for (std::size_t i = step.textBegin; i < step.textEnd; ++i) {
                if (!WriteDirect(layout[i].text)) {
                    return false;
                }
            }
            direct = step.direct;
        }
        if (direct) {
            return WriteDirect(bytes);
        }
        if (std::fwrite(bytes.data(), 1, bytes.size(), m_pSpool) != bytes.size()) {
            m_nError = errno;
            return false;
        }
        auto [at, added] = m_spans.try_emplace(group);
        if (added) {
            m_order.push_back(group);
        }
        at->second.push_back({m_nSpoolSize, bytes.size()});
        m_nSpoolSize += bytes.size();
        return true;
    }

    bool WriteDirect(std::string_view bytes) {
        if (std::fwrite(bytes.data(), 1, bytes.size(), m_output.GetFile()) != bytes.size()) {
            m_nError = errno;
            return false;
        }
        m_nDirectBytes += bytes.size();
        return true;
    }

    // The document after the header in its order, each piece at its place in the file.
    std::vector<Piece> Pieces() {
        std::vector<Piece> pieces;
        std::uint64_t at = m_nDirectBytes;
        const auto addGroup = [&](std::uint32_t group) {
            const auto found = m_spans.find(group);
            if (found == m_spans.end()) {
                return;
            }
            for (const Span& span : found->second) {
                pieces.push_back({at, {}, span.offset, span.length});
                at += span.length;
            }
            m_spans.erase(found);
        };
        const std::vector<FolderItem>& layout = LayoutOf(m_cartography);
        for (std::size_t i = m_cursor ? m_cursor->NextItem() : 0; i < layout.size(); ++i) {
            if (layout[i].group == FolderItem::kText) {
                pieces.push_back({at, layout[i].text});
                at += layout[i].text.size();
            } else {
                addGroup(layout[i].group);
            }
        }
        // Placemarks of a group no folder names are not lost: they go at the end.
        for (const std::uint32_t group : m_order) {
            if (group != kFooterGroup) {
                addGroup(group);
            }
        }
        addGroup(kFooterGroup);
        return pieces;
    }

    // Writes the pieces where they belong: at their offsets in a regular file, one after the
    // other into anything else (a pipe, a device). One thread: writes into one file take its
    // lock in turn, and several threads only contend for it.
    bool Place(const std::vector<Piece>& pieces) {
        const int output = ::fileno(m_output.GetFile());
        struct stat info {};
        const bool seekable = ::fstat(output, &info) == 0 && S_ISREG(info.st_mode);
        std::vector<char> buffer(kCopyBytes);
        for (const Piece& piece : pieces) {
            if (const int failed = PlacePiece(piece, output, seekable, buffer)) {
                m_nError = failed;
                return false;
            }
        }
        return true;
    }

    // 0, or the errno of the failure.
    int PlacePiece(const Piece& piece, int output, bool seekable, std::vector<char>& buffer) {
        if (piece.length == 0) {
            return WriteAt(output, piece.text, piece.outputOffset, seekable);
        }
        const int spool = ::fileno(m_pSpool);
        std::uint64_t done = 0;
        // The kernel copies between the files itself where it can, without a pass through
        // this process's memory.
        while (seekable && done < piece.length) {
            auto from = static_cast<off64_t>(piece.spoolOffset + done);
            auto to = static_cast<off64_t>(piece.outputOffset + done);
            const ssize_t copied = ::copy_file_range(
                spool, &from, output, &to, static_cast<std::size_t>(piece.length - done), 0);
            if (copied <= 0) {
                break;  // not between these files: read and write below
            }
            done += static_cast<std::uint64_t>(copied);
        }
        while (done < piece.length) {
            const std::size_t want = static_cast<std::size_t>(
                std::min<std::uint64_t>(buffer.size(), piece.length - done));
            const ssize_t got =
                ::pread(spool, buffer.data(), want, static_cast<off_t>(piece.spoolOffset + done));
            if (got <= 0) {
                return got < 0 ? errno : EIO;
            }
            const auto count = static_cast<std::size_t>(got);
            if (const int failed = WriteAt(output, std::string_view(buffer.data(), count),
                                           piece.outputOffset + done, seekable)) {
                return failed;
            }
            done += count;
        }
        return 0;
    }

    static int WriteAt(int output, std::string_view bytes, std::uint64_t offset, bool seekable) {
        while (!bytes.empty()) {
            const ssize_t wrote =
                seekable ? ::pwrite(output, bytes.data(), bytes.size(), static_cast<off_t>(offset))
                         : ::write(output, bytes.data(), bytes.size());
            if (wrote < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return errno;
            }
            bytes.remove_prefix(static_cast<std::size_t>(wrote));
            offset += static_cast<std::uint64_t>(wrote);
        }
        return 0;
    }

    bool Fail() {
        Abandon();
        return false;
    }

    void CloseSpool() {
        if (m_pSpool != nullptr) {
            std::fclose(m_pSpool);
            m_pSpool = nullptr;
        }
    }

    static constexpr std::size_t kCopyBytes = std::size_t{1} << 20;

    const CCartography& m_cartography;
    io::COutputFile m_output;
    std::FILE* m_pSpool = nullptr;
    std::uint64_t m_nSpoolSize = 0;
    std::uint64_t m_nDirectBytes = 0;  // written straight into the file
    std::optional<CFolderCursor> m_cursor;
    std::unordered_map<std::uint32_t, std::vector<Span>> m_spans;
    std::vector<std::uint32_t> m_order;
    int m_nError = 0;
};

}  // namespace

std::unique_ptr<engine::IChunkEncoder> CGroupedEncoderFactory::NewInnerEncoder() {
    if (m_pInner != nullptr) {
        return m_pInner->NewEncoder();
    }
    return std::make_unique<engine::CIdentityEncoder>();
}

std::unique_ptr<engine::IChunkEncoder> CGroupedEncoderFactory::NewEncoder() {
    return std::make_unique<CGroupedEncoder>(m_pInner != nullptr ? m_pInner->NewEncoder()
                                                                 : nullptr);
}

std::unique_ptr<engine::IOutputSink> CGroupedFileSinkFactory::NewSink() {
    return std::make_unique<CGroupedFileSink>(m_cartography);
}

std::unique_ptr<engine::IOutputSink> CGroupedSinkFactory::NewSink() {
    return std::make_unique<CGroupedSink>(m_inner.NewSink(), m_cartography,
                                          m_encoders.NewInnerEncoder());
}

}  // namespace cartography
