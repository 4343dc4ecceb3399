#pragma once
// Posted window messages: a non-blocking hand-off of (message, wParam, lParam) to a target,
// or to the posting thread's own bounded queue when no target is named.

#include <cstddef>
#include <cstdint>

using UINT = unsigned int;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;

inline constexpr UINT WM_USER = 0x0400;

// Receives posted messages. Post runs on the poster's thread and must not block: an
// implementation queues the message for its owner's thread or records it.
class IMessageTarget {
public:
    virtual ~IMessageTarget() = default;
    virtual bool Post(UINT message, WPARAM wParam, LPARAM lParam) noexcept = 0;
};

// A window handle names the target that receives its messages; null means "no window".
using HWND = IMessageTarget*;

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

inline constexpr UINT PM_NOREMOVE = 0x0000;
inline constexpr UINT PM_REMOVE = 0x0001;

// Most messages a thread queue holds; further posts to a full queue fail.
inline constexpr std::size_t kThreadQueueLimit = 10000;

// Hands the message to hwnd's target, or queues it on the calling thread's queue when hwnd
// is null. Never waits for a receiver. False when the target refused it or the queue is full.
bool PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Reads the oldest message of the calling thread's queue whose number lies in
// [filterMin, filterMax] (both 0: any). PM_REMOVE takes it off the queue.
bool PeekMessageA(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeMsg);
