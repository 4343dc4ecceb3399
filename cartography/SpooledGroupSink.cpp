/*
 * Brings groups that arrive in record order into the document's folder order in one pass. Write
 * hands each frame to Keep, where the folder cursor decides whether it goes straight to the target
 * or into the spool. Commit then walks the rest of the layout from where the cursor stopped,
 * replaying the spooled pieces by offset, with the footer last. Open has to succeed first, and any
 * failure inside Commit drops both spool and target.
 */
#include "cartography/SpooledGroupSink.h"

#include <cerrno>

#include "cartography/Cartography.h"
#include "cartography/GroupMarks.h"
#include "io/ScratchStream.h"

namespace cartography {

namespace {

// The folders' pieces of the last styling prepared; none without one.
const std::vector<FolderItem>& LayoutOf(const CCartography& cartography) {
    static const std::vector<FolderItem> kNone;
    const CStyledPlacemarks* styling = cartography.Styling();
    return styling != nullptr ? styling->Layout() : kNone;
}

}  // namespace

// Only the spool is released here: the derived sink is already destroyed, so its AbandonTarget can
// no longer be reached.
CSpooledGroupSink::~CSpooledGroupSink() {
    CloseSpool();
}

bool CSpooledGroupSink::Open(const std::string& path) {
    if (!OpenTarget(path)) {
        return false;
    }
    // Beside the output, so that its size counts where the output's does.
    m_pSpool = io::OpenScratchStream(path);
    if (m_pSpool == nullptr) {
        // Taken before AbandonTarget, whose own calls could overwrite errno.
        m_nError = errno;
        AbandonTarget();
        return false;
    }
    return true;
}

bool CSpooledGroupSink::Write(const engine::EncodedChunk& chunk) {
    return ForEachFrame(chunk, [this](const GroupFrame& frame, std::string_view encoded) {
        return Keep(frame, encoded);
    });
}

bool CSpooledGroupSink::Keep(const GroupFrame& frame, std::string_view encoded) {
    if (frame.group == kHeaderGroup) {
        return PassFrame(frame, encoded);
    }
    // The cursor is made when the first group comes: the styling is prepared by then, and
    // so is the order of the records.
    const std::vector<FolderItem>& layout = LayoutOf(m_cartography);
    if (!m_cursor) {
        m_cursor.emplace(layout, !layout.empty() && m_cartography.InFolderOrder());
    }
    const FolderStep step = m_cursor->Arrive(frame.group);
    // The range may span group items as well as text; only the text is written here.
    for (std::size_t i = step.textBegin; i < step.textEnd; ++i) {
        if (layout[i].group == FolderItem::kText && !PassText(layout[i].text)) {
            return false;
        }
    }
    return step.direct ? PassFrame(frame, encoded) : Spool(frame, encoded);
}

bool CSpooledGroupSink::Spool(const GroupFrame& frame, std::string_view encoded) {
    if (std::fwrite(encoded.data(), 1, encoded.size(), m_pSpool) != encoded.size()) {
        m_nError = errno;
        return false;
    }
    // The map has no order of its own, so m_order records each group at its first piece.
    auto [at, added] = m_segments.try_emplace(frame.group);
    if (added) {
        m_order.push_back(frame.group);
    }
    // The offset is the spool's size before this piece: pieces of 100 and 50 bytes get offsets 0
    // and 100, and the size becomes 150.
    at->second.push_back({m_nSpoolSize, frame});
    m_nSpoolSize += encoded.size();
    return true;
}

bool CSpooledGroupSink::Commit() {
    if (m_pSpool == nullptr) {
        return Fail();
    }
    // A sink that reads through SpoolDescriptor would miss bytes still in the stream's buffer.
    if (std::fflush(m_pSpool) != 0) {
        m_nError = errno;
        return Fail();
    }
    if (!BeginPlacing()) {
        return Fail();
    }
    const std::vector<FolderItem>& layout = LayoutOf(m_cartography);
    // If no group ever arrived there is no cursor, and the whole layout is placed from its first
    // item.
    for (std::size_t i = m_cursor ? m_cursor->NextItem() : 0; i < layout.size(); ++i) {
        const FolderItem& item = layout[i];
        if (!(item.group == FolderItem::kText ? PlaceText(item.text) : PlaceGroup(item.group))) {
            return Fail();
        }
    }
    // Placemarks of a group no folder names (none, unless the table changed meanwhile) are
    // not lost: they go at the end.
    for (const std::uint32_t group : m_order) {
        // Groups the layout loop has placed are gone from m_segments, so PlaceGroup passes over
        // them.
        if (group != kFooterGroup && !PlaceGroup(group)) {
            return Fail();
        }
    }
    if (!PlaceGroup(kFooterGroup) || !EndPlacing()) {
        return Fail();
    }
    CloseSpool();
    return CommitTarget();
}

bool CSpooledGroupSink::PlaceGroup(std::uint32_t group) {
    const auto at = m_segments.find(group);
    if (at == m_segments.end()) {
        return true;
    }
    for (const Segment& segment : at->second) {
        if (!PlaceSpooled(segment.frame, segment.offset)) {
            return false;
        }
    }
    m_segments.erase(at);
    return true;
}

void CSpooledGroupSink::Abandon() {
    CloseSpool();
    AbandonTarget();
}

bool CSpooledGroupSink::Fail() {
    Abandon();
    return false;
}

// Can be called repeatedly: the pointer is null after the first close, so Commit, Abandon and the
// destructor need not know of each other.
void CSpooledGroupSink::CloseSpool() {
    if (m_pSpool != nullptr) {
        std::fclose(m_pSpool);
        m_pSpool = nullptr;
    }
}

}  // namespace cartography
