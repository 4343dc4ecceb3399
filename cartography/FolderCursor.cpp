#include "cartography/FolderCursor.h"

#include <algorithm>

#include "cartography/GroupMarks.h"

namespace cartography {

void CFolderCursor::Start() {
    m_bStarted = true;
    while (m_nNext < m_layout.size() && m_layout[m_nNext].group == FolderItem::kText) {
        ++m_nNext;
    }
    if (m_nNext < m_layout.size()) {
        m_direct = m_layout[m_nNext].group;
        ++m_nNext;
    }
}

FolderStep CFolderCursor::Arrive(std::uint32_t group) {
    FolderStep step;
    step.textBegin = m_nNext;
    if (!m_bStarted) {
        Start();
    }
    step.textEnd = m_nNext;
    if (m_bInFolderOrder && !m_bWaiting && group != m_direct) {
        // The footer's group is no group of the layout (its number is that of text): it comes
        // after the whole layout.
        std::size_t at = group == kFooterGroup ? m_layout.size() : m_nNext;
        while (at < m_layout.size() && m_layout[at].group != group) {
            ++at;
        }
        if (at < m_layout.size() || group == kFooterGroup) {
            // The groups passed over have no placemarks: only their text goes out.
            step.textEnd = at;
            m_direct = group;
            m_nNext = std::min(at + 1, m_layout.size());
        }
    }
    step.direct = m_direct == group;
    m_bWaiting = m_bWaiting || !step.direct;
    return step;
}

}  // namespace cartography
