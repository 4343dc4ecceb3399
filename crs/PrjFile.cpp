#include "crs/PrjFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "io/Companions.h"
#include "platform/ErrorText.h"

namespace crs {

namespace {

std::string ErrnoText() {
    return ErrorText(errno);
}

PrjText Unreadable(std::string reason) {
    return {PrjReadOutcome::Unreadable, std::move(reason)};
}

// Closes the descriptor on every way out.
class CFd {
public:
    explicit CFd(int fd) : m_fd(fd) {}
    ~CFd() {
        if (m_fd >= 0) {
            close(m_fd);
        }
    }
    CFd(const CFd&) = delete;
    CFd& operator=(const CFd&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

}  // namespace

PrjText ReadPrjFile(const std::string& path) {
    CFd fd(io::OpenRegularFile(path));
    if (fd.Get() < 0) {
        // Missing, or no regular file (a FIFO must not hang the conversion): as if there were
        // no .prj.
        if (errno == ENOENT || errno == ENOTDIR || errno == EINVAL) {
            return {};
        }
        return Unreadable(ErrnoText());
    }
    struct stat info {};
    if (fstat(fd.Get(), &info) != 0) {
        return Unreadable(ErrnoText());
    }
    if (static_cast<std::uint64_t>(info.st_size) > kMaxPrjBytes) {
        return Unreadable("larger than any coordinate system definition (over 1 MiB)");
    }
    std::string text(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t got = read(fd.Get(), text.data() + done, text.size() - done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return Unreadable(ErrnoText());
        }
        if (got == 0) {
            break;  // the file shrank while it was read
        }
        done += static_cast<std::size_t>(got);
    }
    text.resize(done);
    return {PrjReadOutcome::Read, std::move(text)};
}

}  // namespace crs
