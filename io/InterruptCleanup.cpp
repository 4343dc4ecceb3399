#include "io/InterruptCleanup.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace io {

namespace interrupt {

namespace {

// A slot is claimed by Cover (free -> filling -> covered), given back by Release (covered ->
// free), and taken by the handler (covered -> unlinking) so that Release never reuses a name
// while the handler is removing it.
enum SlotState : int { kFree, kFilling, kCovered, kUnlinking };

// A temporary file by its path, or a target written in place by its descriptors.
struct Slot {
    std::atomic<int> state{kFree};
    char path[PATH_MAX];
    int writeFd = -1;
    int keptFd = -1;
};

static_assert(std::atomic<int>::is_always_lock_free, "the handler may not take a lock");

Slot g_slots[kTemporaryFileSlots];

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

bool TakeSlot(Slot& slot, int from, int to) {
    int expected = from;
    return slot.state.compare_exchange_strong(expected, to, std::memory_order_acq_rel);
}

// Other threads may still be writing: their descriptor is pointed at the null device first,
// so that nothing lands in the file once it has been emptied.
void EmptyInPlace(const Slot& slot) {
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
        dup2(null, slot.writeFd);
        close(null);
    }
    [[maybe_unused]] const int ignored = ftruncate(slot.keptFd, 0);
}

// Async-signal-safe: atomics, unlink, open, dup2, ftruncate, close and the signal calls only.
void CleanUpCoveredAndReraise(int signal) {
    const int savedErrno = errno;
    for (Slot& slot : g_slots) {
        if (TakeSlot(slot, kCovered, kUnlinking)) {
            if (slot.keptFd >= 0) {
                EmptyInPlace(slot);
            } else {
                unlink(slot.path);
            }
            slot.state.store(kFree, std::memory_order_release);
        }
    }
    errno = savedErrno;
    // SA_RESETHAND has put back the default action; the signal stays blocked until the
    // handler returns, and is then delivered again with that action.
    raise(signal);
}

template <typename Fill>
int Claim(Fill fill) {
    for (int index = 0; index < kTemporaryFileSlots; ++index) {
        Slot& slot = g_slots[index];
        if (TakeSlot(slot, kFree, kFilling)) {
            fill(slot);
            slot.state.store(kCovered, std::memory_order_release);
            return index;
        }
    }
    return -1;
}

}  // namespace

int Cover(const std::string& path) {
    if (path.size() >= PATH_MAX || path.find('\0') != std::string::npos) {
        return -1;
    }
    return Claim([&path](Slot& slot) {
        std::memcpy(slot.path, path.c_str(), path.size() + 1);
        slot.writeFd = -1;
        slot.keptFd = -1;
    });
}

int CoverInPlace(int writeFd, int keptFd) {
    if (writeFd < 0 || keptFd < 0) {
        return -1;
    }
    return Claim([writeFd, keptFd](Slot& slot) {
        slot.path[0] = '\0';
        slot.writeFd = writeFd;
        slot.keptFd = keptFd;
    });
}

void Release(int slot) {
    if (slot < 0 || slot >= kTemporaryFileSlots) {
        return;
    }
    // Fails only while the handler removes the file, and the process ends right after that.
    while (!TakeSlot(g_slots[slot], kCovered, kFree)) {
        if (g_slots[slot].state.load(std::memory_order_acquire) == kFree) {
            return;
        }
    }
}

void InstallHandlers() {
    for (const int signal : kSignals) {
        struct sigaction current {};
        if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) {
            continue;
        }
        struct sigaction action {};
        action.sa_handler = CleanUpCoveredAndReraise;
        sigemptyset(&action.sa_mask);
        for (const int other : kSignals) {
            sigaddset(&action.sa_mask, other);
        }
        action.sa_flags = SA_RESETHAND;
        sigaction(signal, &action, nullptr);
    }
}

void IgnoreWriteSignals() {
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
}

}  // namespace interrupt

}  // namespace io
