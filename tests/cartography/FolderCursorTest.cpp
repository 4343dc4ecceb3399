// Which groups a document with folders writes as they come and which wait, and the folders'
// text that goes out before each, for the orders in which the records can come.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cartography/FolderCursor.h"
#include "cartography/GroupMarks.h"

using namespace cartography;

namespace {

// Three class folders, each of one group, between the text that opens and closes them.
std::vector<FolderItem> Layout() {
    const auto text = [](const char* t) { return FolderItem{t, FolderItem::kText}; };
    return {text("<a>"), {"", 1}, text("</a><b>"), {"", 2}, text("</b><c>"), {"", 3}, text("</c>")};
}

// What the output holds, in its order, when the groups come so: their text and the groups
// that go straight out ("1" for each piece), then "|" and the rest in the layout's order (a
// waiting piece as "(1)"), the groups the layout does not name last.
std::string Written(const std::vector<std::uint32_t>& groups, bool inFolderOrder) {
    const std::vector<FolderItem> layout = Layout();
    CFolderCursor cursor(layout, inFolderOrder);
    std::string out;
    std::vector<std::uint32_t> waiting;
    const auto name = [](std::uint32_t group) {
        return group == kFooterGroup ? std::string("F") : std::to_string(group);
    };
    for (const std::uint32_t group : groups) {
        const FolderStep step = cursor.Arrive(group);
        for (std::size_t i = step.textBegin; i < step.textEnd; ++i) {
            out += layout[i].text;
        }
        if (step.direct) {
            out += name(group);
        } else {
            waiting.push_back(group);
        }
    }
    out += "|";
    const auto flush = [&](std::uint32_t group) {
        for (auto at = waiting.begin(); at != waiting.end();) {
            if (*at == group) {
                out.append("(").append(name(group)).append(")");
                at = waiting.erase(at);
            } else {
                ++at;
            }
        }
    };
    for (std::size_t i = cursor.NextItem(); i < layout.size(); ++i) {
        if (layout[i].group == FolderItem::kText) {
            out += layout[i].text;
        } else {
            flush(layout[i].group);
        }
    }
    while (!waiting.empty() && waiting.front() != kFooterGroup) {
        flush(waiting.front());
    }
    flush(kFooterGroup);
    return out;
}

TEST(FolderCursor, GroupsGoStraightOutWhileTheyComeInTheLayoutsOrder) {
    constexpr std::uint32_t F = kFooterGroup;
    const struct {
        const char* what;
        std::vector<std::uint32_t> groups;
        bool inFolderOrder;
        std::string written;
    } cases[] = {
        {"folder by folder", {1, 1, 2, 3, 3, F}, true, "<a>11</a><b>2</b><c>33</c>F|"},
        {"a folder without placemarks", {1, 3, F}, true, "<a>1</a><b></b><c>3</c>F|"},
        {"only the last folder", {3, F}, true, "<a></a><b></b><c>3</c>F|"},
        {"no placemarks at all", {F}, true, "<a></a><b></b><c></c>F|"},
        // Only the first folder is sure to be complete before the next comes.
        {"the file's order", {1, 2, 1, 3, 2, F}, false, "<a>11|</a><b>(2)(2)</b><c>(3)</c>(F)"},
        {"the file's order, starting with another folder",
         {2, 1, F},
         false,
         "<a>1|</a><b>(2)</b><c></c>(F)"},
        // Out of order after all: what comes late waits, and so does all after it, so that
        // nothing is lost or written before what waits.
        {"a group come back", {1, 2, 1, 3, F}, true, "<a>1</a><b>2|</b><c>(3)</c>(1)(F)"},
        {"a group no folder names", {1, 9, 2, 3, F}, true, "<a>1|</a><b>(2)</b><c>(3)</c>(9)(F)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Written(c.groups, c.inFolderOrder), c.written) << c.what;
    }
}

TEST(FolderCursor, WithoutALayoutEverythingButTheFooterWaitsInItsOrder) {
    const std::vector<FolderItem> none;
    CFolderCursor cursor(none, false);
    for (const std::uint32_t group : {4u, 5u, kFooterGroup}) {
        const FolderStep step = cursor.Arrive(group);
        EXPECT_EQ(step.textBegin, step.textEnd);
        EXPECT_FALSE(step.direct) << group;
    }
    EXPECT_EQ(cursor.NextItem(), 0u);
}

}  // namespace
