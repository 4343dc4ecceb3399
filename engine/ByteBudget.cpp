#include "engine/ByteBudget.h"

#include <algorithm>

namespace engine {

bool CByteBudget::Acquire(std::uint64_t bytes, const std::atomic<bool>& stop) {
    std::unique_lock lock(m_mutex);
    const std::uint64_t ticket = m_nNextTicket++;
    m_waiting.push_back(ticket);
    m_changed.wait(lock, [&] {
        return stop.load() || (m_waiting.front() == ticket &&
                               (m_nInFlight == 0 || m_nInFlight + bytes <= m_nLimit));
    });
    m_waiting.erase(std::find(m_waiting.begin(), m_waiting.end(), ticket));
    // The next in turn may fit as well, or may have been waiting behind this one.
    m_changed.notify_all();
    if (stop.load()) {
        return false;
    }
    m_nInFlight += bytes;
    return true;
}

void CByteBudget::Release(std::uint64_t bytes) {
    std::lock_guard lock(m_mutex);
    m_nInFlight -= std::min(bytes, m_nInFlight);
    m_changed.notify_all();
}

void CByteBudget::Wake() {
    std::lock_guard lock(m_mutex);
    m_changed.notify_all();
}

}  // namespace engine
