#pragma once
// Threads started together and always joined: a thread that cannot be started (a limit on
// processes or tasks) leaves the group smaller instead of failing, and an exception that
// escapes a thread's body is kept for the caller rather than ending the process.

#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace pool {

class CThreadGroup {
public:
    CThreadGroup() = default;
    // Joins every thread still running.
    ~CThreadGroup();
    CThreadGroup(const CThreadGroup&) = delete;
    CThreadGroup& operator=(const CThreadGroup&) = delete;

    // Starts up to count more threads, each running body with its number in the group (0 for
    // the first ever started); stops at the first that cannot be started. The threads started.
    unsigned Start(unsigned count, const std::function<void(unsigned)>& body);
    void Join();
    unsigned Size() const { return static_cast<unsigned>(m_threads.size()); }
    // The first exception that escaped a body, once joined; null when none did.
    std::exception_ptr Escaped();

private:
    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::exception_ptr m_escaped;
};

}  // namespace pool
