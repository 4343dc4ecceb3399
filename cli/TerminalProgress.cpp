#include "cli/TerminalProgress.h"

#include <algorithm>

#include "cli/ShownText.h"

namespace cli {

namespace {

constexpr int kBarCells = 30;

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
    const int width = std::fprintf(m_pOut, "\r%s %s", m_strLabel.c_str(), state);
    // A shorter line must cover what the previous one left on the screen.
    const std::size_t drawn = width > 0 ? static_cast<std::size_t>(width - 1) : 0;
    for (std::size_t i = drawn; i < m_nDrawnWidth; ++i) {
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
    for (std::size_t i = 0; i < m_nDrawnWidth; ++i) {
        std::fputc(' ', m_pOut);
    }
    std::fputc('\r', m_pOut);
    std::fflush(m_pOut);
    m_nDrawnWidth = 0;
}

}  // namespace cli
