#include "platform/WindowMessages.h"

#include <deque>

namespace {

std::deque<MSG>& ThreadQueue() {
    thread_local std::deque<MSG> queue;
    return queue;
}

bool Matches(const MSG& msg, HWND hwnd, UINT filterMin, UINT filterMax) {
    if (hwnd != nullptr && msg.hwnd != hwnd) {
        return false;
    }
    if (filterMin == 0 && filterMax == 0) {
        return true;
    }
    return msg.message >= filterMin && msg.message <= filterMax;
}

}  // namespace

bool PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (hwnd != nullptr) {
        return hwnd->Post(message, wParam, lParam);
    }
    auto& queue = ThreadQueue();
    if (queue.size() >= kThreadQueueLimit) {
        return false;
    }
    queue.push_back(MSG{nullptr, message, wParam, lParam});
    return true;
}

bool PeekMessageA(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeMsg) {
    auto& queue = ThreadQueue();
    for (auto it = queue.begin(); it != queue.end(); ++it) {
        if (!Matches(*it, hwnd, filterMin, filterMax)) {
            continue;
        }
        if (msg != nullptr) {
            *msg = *it;
        }
        if (removeMsg & PM_REMOVE) {
            queue.erase(it);
        }
        return true;
    }
    return false;
}
