#include "engine/ByteBudget.h"

#include <algorithm>

namespace engine {

bool CByteBudget::Acquire(std::uint64_t bytes, const std::atomic<bool>& stop) {
    const auto fits = [&](std::uint64_t inFlight) {
        return inFlight == 0 || inFlight + bytes <= m_nLimit;
    };
    // Nobody waiting: no turn to keep.
    if (m_nWaiters.load() == 0) {
        std::uint64_t inFlight = m_nInFlight.load();
        while (fits(inFlight)) {
            if (m_nInFlight.compare_exchange_weak(inFlight, inFlight + bytes)) {
                return true;
            }
        }
    }
    std::unique_lock lock(m_mutex);
    const std::uint64_t ticket = m_nNextTicket++;
    m_waiting.push_back(ticket);
    // Counted before the check, so that a Release that sees no waiter came before it.
    m_nWaiters.fetch_add(1);
    bool taken = false;
    m_changed.wait(lock, [&] {
        if (stop.load()) {
            return true;
        }
        if (m_waiting.front() != ticket) {
            return false;
        }
        std::uint64_t inFlight = m_nInFlight.load();
        while (fits(inFlight)) {
            if (m_nInFlight.compare_exchange_weak(inFlight, inFlight + bytes)) {
                taken = true;
                return true;
            }
        }
        return false;
    });
    m_waiting.erase(std::find(m_waiting.begin(), m_waiting.end(), ticket));
    m_nWaiters.fetch_sub(1);
    // The next in turn may fit as well, or may have been waiting behind this one.
    m_changed.notify_all();
    return taken;
}

void CByteBudget::Release(std::uint64_t bytes) {
    std::uint64_t inFlight = m_nInFlight.load();
    while (!m_nInFlight.compare_exchange_weak(inFlight, inFlight - std::min(bytes, inFlight))) {
    }
    if (m_nWaiters.load() > 0) {
        std::lock_guard lock(m_mutex);
        m_changed.notify_all();
    }
}

void CByteBudget::Wake() {
    std::lock_guard lock(m_mutex);
    m_changed.notify_all();
}

}  // namespace engine
