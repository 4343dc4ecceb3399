/*
 * Runs copies of one body on numbered threads, keeps the first exception that escapes and joins on
 * destruction, so whatever the body refers to must outlive that join.
 */
#include "pool/ThreadGroup.h"

#include <new>
#include <system_error>

namespace pool {

CThreadGroup::~CThreadGroup() {
    Join();
}

unsigned CThreadGroup::Start(unsigned count, const std::function<void(unsigned)>& body) {
    unsigned started = 0;
    for (; started < count; ++started) {
        // Read before the thread is added: a group of 3 gives the next thread number 3, also in a
        // later call.
        const unsigned number = Size();
        try {
            m_threads.emplace_back([this, body, number] {
                try {
                    body(number);
                } catch (...) {
                    std::lock_guard lock(m_mutex);
                    if (!m_escaped) {
                        m_escaped = std::current_exception();
                    }
                }
            });
        } catch (const std::system_error&) {
            break;
        } catch (const std::bad_alloc&) {
            break;
        }
    }
    return started;
}

void CThreadGroup::Join() {
    for (std::thread& thread : m_threads) {
        // A joined thread stays in the vector, so the destructor's Join after an explicit one has
        // to pass over it.
        if (thread.joinable()) {
            thread.join();
        }
    }
}

std::exception_ptr CThreadGroup::Escaped() {
    std::lock_guard lock(m_mutex);
    return m_escaped;
}

}  // namespace pool
