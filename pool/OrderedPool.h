#pragma once
// The work pool: items 0, 1, 2, ... read one after the other (by a reader thread, or simply
// counted), worked on by any of the pool's threads, and handed to the calling thread in
// order, with at most a window of them read and not yet handed back. Threads sleep only when
// there is nothing they can do: a worker until an item can be taken, the reader until half the
// window is free again, the caller until the very item it waits for is done; the hand-offs
// themselves are atomics. Where threads cannot be started the pool runs on those that could,
// down to the calling thread alone, with the same results.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "pool/Parking.h"
#include "pool/ThreadGroup.h"

namespace pool {

inline constexpr std::uint64_t kUnknownCount = std::numeric_limits<std::uint64_t>::max();

template <typename Slot>
struct OrderedSteps {
    // Reads item index into slot; false when there is no such item (the items end before it).
    // Called for one item at a time, in order, on the reader thread. Null: the items are the
    // indexes below PoolShape::count and need no reading.
    std::function<bool(Slot& slot, std::uint64_t index)> read;
    // Works on the item in slot, on pool thread number worker (0 up to the workers started,
    // or 0 on the calling thread when none could start).
    std::function<void(Slot& slot, std::uint64_t index, unsigned worker)> work;
    // Called when the pool stops, for a read that waits on something of its own.
    std::function<void()> interrupt;
};

struct PoolShape {
    std::size_t window = 1;               // items read (or taken) and not yet handed back, at most
    unsigned workers = 1;                 // worker threads wanted; the reader comes on top
    std::uint64_t count = kUnknownCount;  // the items, when they need no reading
};

template <typename Slot>
class COrderedPool {
public:
    // Starts the threads at once.
    COrderedPool(const PoolShape& shape, OrderedSteps<Slot> steps)
        : m_steps(std::move(steps)),
          m_nWindow(std::max<std::size_t>(shape.window, 1)),
          m_slots(std::make_unique<SlotState[]>(m_nWindow)),
          m_nEnd(m_steps.read ? kUnknownCount : shape.count) {
        if (m_steps.read) {
            m_bReaderStarted =
                m_threads.Start(1, [this](unsigned) { Guarded([this] { ReadAll(); }); }) == 1;
            if (!m_bReaderStarted) {
                return;  // the calling thread reads and works itself
            }
        }
        const unsigned first = m_threads.Size();
        m_nWorkers = m_threads.Start(shape.workers, [this, first](unsigned number) {
            Guarded([this, worker = number - first] { WorkAll(worker); });
        });
    }
    // Stops, and joins every thread.
    ~COrderedPool() {
        Stop();
        m_threads.Join();
    }
    COrderedPool(const COrderedPool&) = delete;
    COrderedPool& operator=(const COrderedPool&) = delete;

    // The next item in order once it is worked on, or null once the items end or the pool
    // stopped. Rethrows, on the calling thread, what a step threw. At most a window of items
    // may be held (taken and not handed back with Done).
    Slot* Next() {
        const std::uint64_t item = m_nTaken;
        SlotState& state = m_slots[item % m_nWindow];
        if (m_nWorkers == 0) {
            if (!HelpWith(item)) {
                return Finished();
            }
        } else if (state.ready.load() != item + 1) {
            m_nAwaited.store(item);
            WakeWindowIfNotTaken(item);
            m_caller.WaitUntil([&] {
                return state.ready.load() == item + 1 || m_stop.load() || item >= m_nEnd.load();
            });
            if (state.ready.load() != item + 1) {
                return Finished();
            }
        }
        m_nTaken = item + 1;
        return &state.slot;
    }

    // Hands the oldest item taken by Next back: its slot may be read into again.
    void Done() {
        const std::uint64_t done = m_nDone.load() + 1;
        m_nDone.store(done);
        // Batched: those waiting for room are woken once half the window is free, not for
        // every item.
        CParking& waiting = m_steps.read ? m_reader : m_workers;
        if (waiting.HasSleepers() && Room() >= std::max<std::size_t>(1, m_nWindow / 2)) {
            waiting.WakeAll();
        }
    }

    // Nothing more is read or worked on (an item being worked on is finished); Next returns
    // null from now on.
    void Stop() {
        m_stop.store(true);
        if (m_steps.interrupt) {
            m_steps.interrupt();
        }
        m_reader.WakeAll();
        m_workers.WakeAll();
        m_caller.WakeAll();
    }

    // Threads that work on items (the reader not counted); 0 when the calling thread does.
    unsigned Workers() const { return m_nWorkers; }
    // Raised by Stop, for a read that waits on something of its own.
    const std::atomic<bool>& Stopping() const { return m_stop; }

private:
    struct SlotState {
        Slot slot{};
        std::atomic<std::uint64_t> ready{0};  // index + 1 of the item worked on in it
    };

    // Items read (or, without reading, that may be taken): the bound of what workers take.
    std::uint64_t Available() const {
        if (m_steps.read) {
            return m_nRead.load();
        }
        return std::min(m_nEnd.load(), m_nDone.load() + m_nWindow);
    }

    // Free places in the window.
    std::uint64_t Room() const {
        const std::uint64_t used =
            (m_steps.read ? m_nRead.load() : m_nClaimed.load()) - m_nDone.load();
        return used >= m_nWindow ? 0 : m_nWindow - used;
    }

    // An item not yet read (or taken) when the caller waits for it: those waiting for room
    // must not wait for half the window then, as the caller may hold the rest of it.
    void WakeWindowIfNotTaken(std::uint64_t item) {
        if (item >= Available()) {
            (m_steps.read ? m_reader : m_workers).WakeAll();
        }
    }

    Slot* Finished() {
        std::lock_guard lock(m_mutex);
        if (m_failure) {
            std::rethrow_exception(m_failure);
        }
        return nullptr;
    }

    template <typename Body>
    void Guarded(Body body) {
        try {
            body();
        } catch (...) {
            {
                std::lock_guard lock(m_mutex);
                if (!m_failure) {
                    m_failure = std::current_exception();
                }
            }
            Stop();
        }
    }

    void ReadAll() {
        for (std::uint64_t item = 0;; ++item) {
            m_reader.WaitUntil([&] { return m_stop.load() || item < m_nDone.load() + m_nWindow; });
            if (m_stop.load()) {
                return;
            }
            if (!m_steps.read(m_slots[item % m_nWindow].slot, item)) {
                m_nEnd.store(item);
                m_workers.WakeAll();
                m_caller.WakeAll();
                return;
            }
            m_nRead.store(item + 1);
            // A worker is woken only for an item it can take.
            m_workers.WakeOne();
        }
    }

    // Takes the next item for a worker: false once every item is taken or the pool stopped.
    bool Claim(std::uint64_t& item) {
        item = m_nClaimed.load();
        while (true) {
            if (m_stop.load()) {
                return false;
            }
            if (item < Available()) {
                if (m_nClaimed.compare_exchange_weak(item, item + 1)) {
                    return true;
                }
                continue;
            }
            if (item >= m_nEnd.load()) {
                return false;
            }
            m_workers.WaitUntil([&] {
                const std::uint64_t next = m_nClaimed.load();
                return m_stop.load() || next < Available() || next >= m_nEnd.load();
            });
            item = m_nClaimed.load();
        }
    }

    void WorkOn(std::uint64_t item, unsigned worker) {
        SlotState& state = m_slots[item % m_nWindow];
        m_steps.work(state.slot, item, worker);
        state.ready.store(item + 1);
        // Only the item the caller waits for wakes it.
        if (m_caller.HasSleepers() && m_nAwaited.load() == item) {
            m_caller.WakeAll();
        }
    }

    void WorkAll(unsigned worker) {
        std::uint64_t item = 0;
        while (Claim(item)) {
            WorkOn(item, worker);
        }
    }

    // Without workers the calling thread reads (without a reader too) and works on item
    // itself. False once the items end or the pool stopped.
    bool HelpWith(std::uint64_t item) {
        if (m_stop.load() || item >= m_nEnd.load()) {
            return false;
        }
        if (m_steps.read && !m_bReaderStarted) {
            if (item >= m_nDone.load() + m_nWindow) {
                throw std::logic_error("a whole window of items held");
            }
            bool read = false;
            Guarded([&] { read = m_steps.read(m_slots[item % m_nWindow].slot, item); });
            if (!read) {
                m_nEnd.store(item);
                return false;
            }
            m_nRead.store(item + 1);
        }
        std::uint64_t claimed = 0;
        if (!Claim(claimed)) {
            return false;
        }
        bool worked = false;
        Guarded([&] {
            WorkOn(claimed, 0);
            worked = true;
        });
        return worked;
    }

    OrderedSteps<Slot> m_steps;
    const std::size_t m_nWindow;
    std::unique_ptr<SlotState[]> m_slots;
    std::atomic<std::uint64_t> m_nRead{0};
    std::atomic<std::uint64_t> m_nEnd;
    std::atomic<std::uint64_t> m_nClaimed{0};
    std::atomic<std::uint64_t> m_nDone{0};
    std::atomic<std::uint64_t> m_nAwaited{0};
    std::atomic<bool> m_stop{false};
    std::uint64_t m_nTaken = 0;  // the caller's own
    CParking m_reader;
    CParking m_workers;  // and the calling thread, when it works itself
    CParking m_caller;
    std::mutex m_mutex;
    std::exception_ptr m_failure;
    bool m_bReaderStarted = false;
    unsigned m_nWorkers = 0;
    // Last: joined first, while everything the threads use is still there.
    CThreadGroup m_threads;
};

}  // namespace pool
