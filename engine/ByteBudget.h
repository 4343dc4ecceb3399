#pragma once
// The bytes of chunks read but not yet written, across every conversion that shares the budget:
// a chunk waits until it fits beside those in flight, so a few very large records (polygons
// that go to one worker whole) cannot together outgrow memory, however many workers there are.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

namespace engine {

class CByteBudget {
public:
    explicit CByteBudget(std::uint64_t bytes) : m_nLimit(bytes) {}
    CByteBudget(const CByteBudget&) = delete;
    CByteBudget& operator=(const CByteBudget&) = delete;

    // Waits until bytes fit beside those in flight, or nothing is in flight (a chunk larger
    // than the whole budget then goes alone), taking turns in the order of asking. False,
    // having taken nothing, once stop is raised (see Wake).
    bool Acquire(std::uint64_t bytes, const std::atomic<bool>& stop);
    // Adds bytes without waiting: what a chunk grew to once formatted.
    void Charge(std::uint64_t bytes) { m_nInFlight.fetch_add(bytes); }
    void Release(std::uint64_t bytes);
    // After raising a stop flag that a waiter watches.
    void Wake();

    std::uint64_t Limit() const { return m_nLimit; }

private:
    const std::uint64_t m_nLimit;
    // Without a waiter a chunk takes and gives back its bytes on the atomic alone.
    std::atomic<std::uint64_t> m_nInFlight{0};
    std::atomic<std::uint64_t> m_nWaiters{0};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::uint64_t m_nNextTicket = 0;
    std::deque<std::uint64_t> m_waiting;  // tickets, oldest first
};

}  // namespace engine
