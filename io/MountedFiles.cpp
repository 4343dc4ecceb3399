#include "io/MountedFiles.h"

#include <map>
#include <mutex>

namespace io {

namespace {

struct Mounts {
    std::mutex mutex;
    std::map<std::string, int, std::less<>> files;
};

Mounts& TheMounts() {
    static Mounts mounts;
    return mounts;
}

}  // namespace

void MountFile(const std::string& path, int fd) {
    Mounts& mounts = TheMounts();
    const std::lock_guard lock(mounts.mutex);
    mounts.files[path] = fd;
}

std::string SystemPath(const std::string& path) {
    Mounts& mounts = TheMounts();
    const std::lock_guard lock(mounts.mutex);
    const auto found = mounts.files.find(path);
    if (found == mounts.files.end()) {
        return path;
    }
    // Opening the descriptor's entry makes a new open file: readers do not share an offset.
    return "/proc/self/fd/" + std::to_string(found->second);
}

bool IsMounted(const std::string& path) {
    Mounts& mounts = TheMounts();
    const std::lock_guard lock(mounts.mutex);
    return mounts.files.count(path) != 0;
}

}  // namespace io
