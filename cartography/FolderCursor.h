#pragma once
// Where the output of a document with folders stands as the groups of placemarks come: which
// of the folders' text goes out before a group, and whether the group's bytes go straight out
// or wait until the end. The header is no group of the cursor's: it always goes straight out.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "cartography/StyledPlacemarks.h"

namespace cartography {

// What to do when bytes of a group come.
struct FolderStep {
    // The layout's items [textBegin, textEnd) go out first: the text among them, in order.
    std::size_t textBegin = 0;
    std::size_t textEnd = 0;
    bool direct = false;  // the bytes go straight out after that text; false: they wait
};

class CFolderCursor {
public:
    // layout: the folders' pieces, borrowed (empty without styling). inFolderOrder: the
    // records come in the layout's order of the groups, so that each group that comes is the
    // next to have placemarks and the one before it is complete.
    CFolderCursor(const std::vector<FolderItem>& layout, bool inFolderOrder)
        : m_layout(layout), m_bInFolderOrder(inFolderOrder) {}

    // Bytes of group came, the header's excepted. The first group of the layout goes straight
    // out whatever the order; with the records folder by folder, so does every group that
    // comes, until one comes that no folder after the last names: from then on all but the
    // group going out wait, since nothing may pass what waits.
    FolderStep Arrive(std::uint32_t group);

    // The first item of the layout not yet out; those from it on go out at the end, with
    // what waits.
    std::size_t NextItem() const { return m_nNext; }

private:
    void Start();

    const std::vector<FolderItem>& m_layout;
    bool m_bInFolderOrder;
    bool m_bStarted = false;
    bool m_bWaiting = false;  // some bytes wait
    std::size_t m_nNext = 0;
    std::optional<std::uint32_t> m_direct;  // the group going straight out
};

}  // namespace cartography
