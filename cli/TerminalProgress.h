#pragma once
// A one-line progress bar on a terminal for the conversion under way. Message lines printed
// through it first erase the bar, so the two never mix.

#include <chrono>
#include <cstdio>
#include <string>

namespace cli {

class CTerminalProgress final {
public:
    // shown: false draws nothing at all. delay: how long a conversion must have run before
    // its bar appears, so that quick conversions do not flicker.
    CTerminalProgress(std::FILE* out, bool shown, std::chrono::milliseconds delay);
    ~CTerminalProgress();
    CTerminalProgress(const CTerminalProgress&) = delete;
    CTerminalProgress& operator=(const CTerminalProgress&) = delete;

    // Starts the bar of one conversion, labelled with the input's name.
    void Begin(const std::string& label);
    // Erases the bar and forgets the conversion.
    void End();
    // Prints one message line, erasing the bar first; the bar comes back with the next step.
    void PrintLine(const std::string& text);

    // Draws the share of the conversion done, in percent (at most 100).
    void ShowPercent(int percent) noexcept;

private:
    // Draws "<label> <state>" in place of the bar drawn last.
    void Draw(const char* state) noexcept;
    void Erase() noexcept;

    std::FILE* m_pOut;
    bool m_bShown;
    std::chrono::milliseconds m_delay;
    std::chrono::steady_clock::time_point m_start;
    std::string m_strLabel;
    std::size_t m_nDrawnWidth = 0;
    std::string m_strLastState;  // reserved up front, so that drawing never allocates
};

}  // namespace cli
