#include "io/DeferredClose.h"

#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <mutex>

#include "pool/ThreadGroup.h"

namespace io {

namespace {

class CCloser {
public:
    CCloser() = default;
    // At exit: what is still queued is closed before the thread is joined.
    ~CCloser() {
        {
            std::lock_guard lock(m_mutex);
            m_bEnding = true;
        }
        m_queued.notify_one();
        m_thread.Join();
        for (const int fd : m_fds) {
            close(fd);
        }
    }
    CCloser(const CCloser&) = delete;
    CCloser& operator=(const CCloser&) = delete;

    void Add(int fd) {
        std::unique_lock lock(m_mutex);
        if (!m_bStarted) {
            m_bStarted = true;
            m_bRunning = m_thread.Start(1, [this](unsigned) { CloseQueued(); }) == 1;
        }
        if (!m_bRunning) {
            lock.unlock();
            close(fd);
            return;
        }
        m_fds.push_back(fd);
        m_queued.notify_one();
    }

private:
    void CloseQueued() {
        std::unique_lock lock(m_mutex);
        while (true) {
            m_queued.wait(lock, [this] { return m_bEnding || !m_fds.empty(); });
            if (m_fds.empty()) {
                return;
            }
            const int fd = m_fds.front();
            m_fds.pop_front();
            lock.unlock();
            close(fd);
            lock.lock();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_queued;
    std::deque<int> m_fds;
    bool m_bStarted = false;
    bool m_bRunning = false;
    bool m_bEnding = false;
    pool::CThreadGroup m_thread;  // last: joined before the rest goes
};

}  // namespace

void CloseLater(int fd) {
    static CCloser closer;
    closer.Add(fd);
}

}  // namespace io
