#pragma once
// Where threads of a pool sleep until a condition holds: the condition is checked on atomics,
// so a wake-up costs a lock and a system call only when a thread really sleeps.

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace pool {

class CParking {
public:
    // Returns once ready() holds; ready reads atomics only (sequentially consistent), and
    // whoever makes it true calls WakeOne or WakeAll afterwards.
    template <typename Ready>
    void WaitUntil(Ready ready) {
        // A short spin first: a hand-off that is a moment away costs no sleep at all.
        for (int spin = 0; spin < kSpins; ++spin) {
            if (ready()) {
                return;
            }
            Relax();
        }
        std::unique_lock lock(m_mutex);
        // Counted before the last check: a waker that sees no sleeper made ready() true
        // before that check, so nobody sleeps through it.
        m_nSleepers.fetch_add(1);
        while (!ready()) {
            m_wake.wait(lock);
        }
        m_nSleepers.fetch_sub(1);
    }

    bool HasSleepers() const { return m_nSleepers.load() > 0; }

    void WakeOne() {
        if (HasSleepers()) {
            std::lock_guard lock(m_mutex);
            m_wake.notify_one();
        }
    }

    void WakeAll() {
        if (HasSleepers()) {
            std::lock_guard lock(m_mutex);
            m_wake.notify_all();
        }
    }

private:
    static constexpr int kSpins = 64;

    static void Relax() {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }

    std::atomic<int> m_nSleepers{0};
    std::mutex m_mutex;
    std::condition_variable m_wake;
};

}  // namespace pool
