#pragma once
// A mutual-exclusion section that a store enters around work which must not interleave.

#include <mutex>

class CSectionLock {
public:
    CSectionLock() = default;
    ~CSectionLock() = default;

    CSectionLock(const CSectionLock&) = delete;
    CSectionLock& operator=(const CSectionLock&) = delete;

    void Lock() { m_mutex.lock(); }
    void Unlock() { m_mutex.unlock(); }

private:
    std::mutex m_mutex;
};

// Holds a section from construction to the end of the scope, also when an exception leaves it.
class CSectionGuard {
public:
    explicit CSectionGuard(CSectionLock& lock) : m_lock(lock) { m_lock.Lock(); }
    ~CSectionGuard() { m_lock.Unlock(); }

    CSectionGuard(const CSectionGuard&) = delete;
    CSectionGuard& operator=(const CSectionGuard&) = delete;

private:
    CSectionLock& m_lock;
};
