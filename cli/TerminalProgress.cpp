#include "cli/TerminalProgress.h"

#include <sys/ioctl.h>

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "cli/ShownText.h"

namespace cli {

namespace {

constexpr int kBarCells = 30;
constexpr std::string_view kCut = "...";

// Characters of UTF-8 text: every byte but the continuation bytes starts one.
std::size_t Columns(std::string_view text) noexcept {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// The bytes of text's first columns characters.
std::size_t BytesOfColumns(std::string_view text, std::size_t columns) noexcept {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && seen++ == columns) {
            return i;
        }
    }
    return text.size();
}

// The columns a line may fill without wrapping: the terminal's width less the last column
// (where some terminals wrap at once), asked at every draw so that a resized window counts
// from the next update on; no limit where out is no terminal.
std::size_t Room(std::FILE* out) noexcept {
    winsize size{};
    if (ioctl(fileno(out), TIOCGWINSZ, &size) != 0 || size.ws_col == 0) {
        return SIZE_MAX;
    }
    return static_cast<std::size_t>(size.ws_col) - 1;
}

}  // namespace

CTerminalProgress::CTerminalProgress(std::FILE* out, bool shown, std::chrono::milliseconds delay)
    : m_pOut(out), m_bShown(shown), m_delay(delay), m_start(std::chrono::steady_clock::now()) {
    m_strLastState.reserve(kBarCells + 24);
}

CTerminalProgress::~CTerminalProgress() {
    Erase();
}

void CTerminalProgress::Begin(const std::string& label) {
    Erase();
    m_strLabel = ShownText(label);
    m_start = std::chrono::steady_clock::now();
    m_strLastState.clear();
}

void CTerminalProgress::End() {
    Erase();
    m_strLabel.clear();
}

void CTerminalProgress::PrintLine(const std::string& text) {
    Erase();
    const std::string shown = ShownText(text);
    std::fprintf(m_pOut, "%s\n", shown.c_str());
    std::fflush(m_pOut);
}

void CTerminalProgress::ShowPercent(int percent) noexcept {
    percent = std::clamp(percent, 0, 100);
    char bar[kBarCells + 1];
    const int filled = percent * kBarCells / 100;
    std::fill(bar, bar + filled, '#');
    std::fill(bar + filled, bar + kBarCells, '.');
    bar[kBarCells] = '\0';
    char line[kBarCells + 24];
    std::snprintf(line, sizeof line, "converting [%s] %3d%%", bar, percent);
    Draw(line);
}

void CTerminalProgress::Draw(const char* state) noexcept {
    if (!m_bShown || m_strLastState == state) {
        return;
    }
    if (std::chrono::steady_clock::now() - m_start < m_delay) {
        return;
    }
    m_strLastState = state;
    const std::size_t room = Room(m_pOut);
    const std::string_view shownState(state);
    const std::size_t labelColumns = Columns(m_strLabel);
    std::size_t drawn = 0;
    if (labelColumns + 1 + shownState.size() <= room) {
        std::fprintf(m_pOut, "\r%s %s", m_strLabel.c_str(), state);
        drawn = labelColumns + 1 + shownState.size();
    } else if (kCut.size() + 1 + shownState.size() < room) {
        // A long name in a narrow window: its start, cut, so that the bar stays on one line.
        const std::size_t kept = room - kCut.size() - 1 - shownState.size();
        std::fprintf(m_pOut, "\r%.*s%s %s", static_cast<int>(BytesOfColumns(m_strLabel, kept)),
                     m_strLabel.c_str(), kCut.data(), state);
        drawn = kept + kCut.size() + 1 + shownState.size();
    } else {
        drawn = std::min(room, shownState.size());
        std::fprintf(m_pOut, "\r%.*s", static_cast<int>(drawn), state);
    }
    // A shorter line must cover what the previous one left on the screen.
    for (std::size_t i = drawn; i < std::min(m_nDrawnWidth, room); ++i) {
        std::fputc(' ', m_pOut);
    }
    m_nDrawnWidth = std::max(m_nDrawnWidth, drawn);
    std::fflush(m_pOut);
}

void CTerminalProgress::Erase() noexcept {
    if (m_nDrawnWidth == 0) {
        return;
    }
    std::fputc('\r', m_pOut);
    for (std::size_t i = 0; i < std::min(m_nDrawnWidth, Room(m_pOut)); ++i) {
        std::fputc(' ', m_pOut);
    }
    std::fputc('\r', m_pOut);
    std::fflush(m_pOut);
    m_nDrawnWidth = 0;
}

}  // namespace cli
