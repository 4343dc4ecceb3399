#pragma once
// The wait cursor over every window of the program while work runs on the dialog's thread,
// lifted whenever the work stops to show the user something.

#include <functional>

class CBusyCursor {
public:
    CBusyCursor();
    ~CBusyCursor();
    CBusyCursor(const CBusyCursor&) = delete;
    CBusyCursor& operator=(const CBusyCursor&) = delete;

    // Runs show with the cursor the program had before, then brings the wait cursor back.
    void WithNormalCursor(const std::function<void()>& show);

private:
    void Set();
    void Restore();

    bool m_bSet = false;
};
