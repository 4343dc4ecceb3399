#include "io/OutputFile.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <random>

#include "io/DeferredClose.h"
#include "io/InterruptCleanup.h"
#include "io/PathHelpers.h"

namespace io {

namespace {

constexpr int kNameAttempts = 64;
// Keeps the temporary name within the file-name limit for any target name.
constexpr std::size_t kMaxBaseInName = 200;

std::string RandomSuffix(std::random_device& random) {
    static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string suffix(10, 'x');
    for (char& c : suffix) {
        c = kChars[random() % (sizeof kChars - 1)];
    }
    return suffix;
}

// A symbolic link is followed, so that the file it names is replaced and the link stays.
std::string ResolvedPath(const std::string& path) {
    std::unique_ptr<char, decltype(&free)> resolved(realpath(path.c_str(), nullptr), &free);
    return resolved ? std::string(resolved.get()) : path;
}

// For a path that stat could not find: true when it is a link to nothing, which writing in
// place turns into the file it names.
bool IsDanglingLink(const std::string& path) {
    struct stat status {};
    return lstat(path.c_str(), &status) == 0;
}

// Only a refusal of permission may send a document to the target itself: the folder takes no
// new file, yet the target may be writable. After any other failure (a full disk, no inodes,
// no descriptors) the in-place write would fail too, once it had emptied the target.
bool IsPermissionRefusal(int error) {
    return error == EACCES || error == EPERM || error == EROFS;
}

// In a sticky folder only the owner of the file or of the folder may replace the file, even
// where the file itself is writable (rename fails with EPERM).
bool IsReplacementRefused(const std::string& target, const struct stat& targetStatus) {
    const uid_t user = geteuid();
    if (user == 0 || targetStatus.st_uid == user) {
        return false;
    }
    struct stat folder {};
    return stat(GetFolder(target).c_str(), &folder) == 0 && (folder.st_mode & S_ISVTX) != 0 &&
           folder.st_uid != user;
}

}  // namespace

COutputFile::~COutputFile() {
    Abandon();
}

bool COutputFile::Fail() {
    m_nError = errno;
    return false;
}

bool COutputFile::Open(const std::string& path) {
    m_nError = 0;
    if (m_pFile != nullptr) {
        m_nError = EBUSY;
        return false;
    }
    if (path.empty()) {
        m_nError = ENOENT;
        return false;
    }
    if (path == kStandardOutput) {
        return OpenStandardOutput();
    }
    struct stat status {};
    if (stat(path.c_str(), &status) == 0) {
        if (!S_ISREG(status.st_mode)) {
            return OpenInPlace(path);  // a FIFO or a device cannot be replaced
        }
        return OpenExisting(path, status.st_mode & 0777);
    }
    if (errno == ENOENT && !IsDanglingLink(path)) {
        if (OpenBeside(path, false, 0)) {
            return true;
        }
        if (!IsPermissionRefusal(m_nError)) {
            return false;
        }
    }
    return OpenInPlace(path);
}

// A descriptor of its own, so that closing the document leaves the process's standard
// output open; what was written cannot be taken back, so nothing is kept for a failure.
bool COutputFile::OpenStandardOutput() {
    const int fd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    m_pFile = fd >= 0 ? fdopen(fd, "wb") : nullptr;
    if (m_pFile == nullptr) {
        Fail();
        if (fd >= 0) {
            close(fd);
        }
        return false;
    }
    m_nError = 0;
    return true;
}

bool COutputFile::OpenExisting(const std::string& path, unsigned mode) {
    // Replacing would bypass the target's own permission, so it must be writable itself.
    const int probe = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (probe < 0) {
        return Fail();
    }
    const std::string target = ResolvedPath(path);
    struct stat status {};
    const bool refused = fstat(probe, &status) == 0 && IsReplacementRefused(target, status);
    if (!refused) {
        if (OpenBeside(target, true, mode)) {
            close(probe);
            return true;
        }
        if (!IsPermissionRefusal(m_nError)) {
            close(probe);
            return false;
        }
    }
    return AdoptInPlace(probe);
}

bool COutputFile::OpenBeside(const std::string& target, bool keepMode, unsigned mode) {
    const std::string folder = GetFolderPrefix(target);
    const std::string base = GetFileName(target);
    if (base.empty()) {
        m_nError = EISDIR;
        return false;
    }
    std::random_device random;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string name =
            folder + "." + base.substr(0, kMaxBaseInName) + "." + RandomSuffix(random) + ".tmp";
        // Covered before it exists, so that no interruption can leave it behind.
        const int slot = interrupt::Cover(name);
        // Exclusive creation never follows a link planted under the name; 0666 lets the umask
        // give a new document the usual permission bits.
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd < 0) {
            m_nError = errno;
            interrupt::Release(slot);
            if (m_nError == EEXIST) {
                continue;
            }
            return false;
        }
        std::FILE* file = (!keepMode || fchmod(fd, mode) == 0) ? fdopen(fd, "wb") : nullptr;
        if (file == nullptr) {
            m_nError = errno;
            close(fd);
            unlink(name.c_str());
            interrupt::Release(slot);
            return false;
        }
        m_nError = 0;
        m_pFile = file;
        m_strTarget = target;
        m_strTemporary = std::move(name);
        m_nCleanupSlot = slot;
        return true;
    }
    return false;
}

bool COutputFile::OpenInPlace(const std::string& path) {
    m_pFile = std::fopen(path.c_str(), "wb");
    if (m_pFile == nullptr) {
        return Fail();
    }
    m_nError = 0;
    struct stat status {};
    if (fstat(fileno(m_pFile), &status) == 0 && S_ISREG(status.st_mode)) {
        KeepForEmptying(fileno(m_pFile));
    }
    return true;
}

bool COutputFile::AdoptInPlace(int fd) {
    std::FILE* file = ftruncate(fd, 0) == 0 ? fdopen(fd, "wb") : nullptr;
    if (file == nullptr) {
        Fail();
        close(fd);
        return false;
    }
    m_nError = 0;
    m_pFile = file;
    KeepForEmptying(fd);
    return true;
}

// A descriptor of its own survives fclose, so a failed document can be emptied after stdio
// has let go of any bytes it still held. An interruption empties it too.
void COutputFile::KeepForEmptying(int fd) {
    m_nInPlaceFd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    m_nInPlaceSlot = interrupt::CoverInPlace(fd, m_nInPlaceFd);
}

bool COutputFile::CloseFile() {
    // Flushed while an interruption still empties the target, which it must not do once the
    // descriptor it would point at the null device is closed (and may be reused).
    // A write that failed earlier (a full disk, a closed pipe) leaves the stream's error set
    // even where the flush itself has nothing left to write.
    const bool flushed = std::fflush(m_pFile) == 0 && std::ferror(m_pFile) == 0;
    const int error = errno != 0 ? errno : EIO;
    interrupt::Release(m_nInPlaceSlot);
    m_nInPlaceSlot = -1;
    const bool closed = std::fclose(m_pFile) == 0;
    m_pFile = nullptr;
    if (!flushed) {
        errno = error;
    }
    return flushed && closed;
}

void COutputFile::ReleaseInPlace() {
    if (m_nInPlaceFd >= 0) {
        close(m_nInPlaceFd);
        m_nInPlaceFd = -1;
    }
}

bool COutputFile::Commit() {
    if (m_pFile == nullptr) {
        m_nError = EBADF;
        return false;
    }
    if (!CloseFile() || (!m_strTemporary.empty() && !Replace())) {
        Fail();
        Discard();
        return false;
    }
    m_strTemporary.clear();
    interrupt::Release(m_nCleanupSlot);
    m_nCleanupSlot = -1;
    ReleaseInPlace();
    m_nError = 0;
    return true;
}

// The old file stays whole until the new one is in place, and then is not freed inside the
// rename: a descriptor of it keeps its blocks until a thread of its own closes it.
bool COutputFile::Replace() {
    const int old = open(m_strTarget.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (std::rename(m_strTemporary.c_str(), m_strTarget.c_str()) != 0) {
        const int error = errno;
        if (old >= 0) {
            close(old);
        }
        errno = error;
        return false;
    }
    if (old >= 0) {
        io::CloseLater(old);
    }
    return true;
}

void COutputFile::Abandon() {
    if (m_pFile == nullptr) {
        return;
    }
    CloseFile();
    Discard();
}

void COutputFile::Discard() {
    if (!m_strTemporary.empty()) {
        unlink(m_strTemporary.c_str());
        m_strTemporary.clear();
        interrupt::Release(m_nCleanupSlot);
        m_nCleanupSlot = -1;
    }
    if (m_nInPlaceFd >= 0) {
        [[maybe_unused]] const int ignored = ftruncate(m_nInPlaceFd, 0);
        ReleaseInPlace();
    }
}

}  // namespace io
