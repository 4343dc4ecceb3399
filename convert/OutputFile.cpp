#include "convert/OutputFile.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <random>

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

}  // namespace

COutputFile::~COutputFile() {
    Abandon();
}

bool COutputFile::Open(const std::string& path) {
    if (path.empty() || m_pFile != nullptr) {
        return false;
    }
    struct stat status {};
    if (stat(path.c_str(), &status) == 0) {
        if (!S_ISREG(status.st_mode)) {
            return OpenInPlace(path);  // a FIFO or a device cannot be replaced
        }
        // Replacing would bypass the target's own permission, so it must be writable itself.
        const int probe = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (probe < 0) {
            return false;
        }
        if (OpenBeside(ResolvedPath(path), true, status.st_mode & 0777)) {
            close(probe);
            return true;
        }
        return AdoptInPlace(probe);
    }
    if (errno == ENOENT && !IsDanglingLink(path) && OpenBeside(path, false, 0)) {
        return true;
    }
    return OpenInPlace(path);
}

bool COutputFile::OpenBeside(const std::string& target, bool keepMode, unsigned mode) {
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    const std::string base = target.substr(slash == std::string::npos ? 0 : slash + 1);
    if (base.empty()) {
        return false;
    }
    std::random_device random;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string name =
            folder + "." + base.substr(0, kMaxBaseInName) + "." + RandomSuffix(random) + ".tmp";
        // Exclusive creation never follows a link planted under the name; 0666 lets the umask
        // give a new document the usual permission bits.
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd < 0) {
            if (errno == EEXIST) {
                continue;
            }
            return false;
        }
        std::FILE* file = (!keepMode || fchmod(fd, mode) == 0) ? fdopen(fd, "wb") : nullptr;
        if (file == nullptr) {
            close(fd);
            unlink(name.c_str());
            return false;
        }
        m_pFile = file;
        m_strTarget = target;
        m_strTemporary = std::move(name);
        return true;
    }
    return false;
}

bool COutputFile::OpenInPlace(const std::string& path) {
    m_pFile = std::fopen(path.c_str(), "wb");
    if (m_pFile == nullptr) {
        return false;
    }
    struct stat status {};
    if (fstat(fileno(m_pFile), &status) == 0 && S_ISREG(status.st_mode)) {
        KeepForEmptying(fileno(m_pFile));
    }
    return true;
}

bool COutputFile::AdoptInPlace(int fd) {
    std::FILE* file = ftruncate(fd, 0) == 0 ? fdopen(fd, "wb") : nullptr;
    if (file == nullptr) {
        close(fd);
        return false;
    }
    m_pFile = file;
    KeepForEmptying(fd);
    return true;
}

// A descriptor of its own survives fclose, so a failed document can be emptied after stdio
// has let go of any bytes it still held.
void COutputFile::KeepForEmptying(int fd) {
    m_nInPlaceFd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
}

bool COutputFile::CloseFile() {
    const bool closed = std::fclose(m_pFile) == 0;
    m_pFile = nullptr;
    return closed;
}

void COutputFile::ReleaseInPlace() {
    if (m_nInPlaceFd >= 0) {
        close(m_nInPlaceFd);
        m_nInPlaceFd = -1;
    }
}

bool COutputFile::Commit() {
    if (m_pFile == nullptr) {
        return false;
    }
    if (!CloseFile()) {
        Discard();
        return false;
    }
    if (!m_strTemporary.empty() && std::rename(m_strTemporary.c_str(), m_strTarget.c_str()) != 0) {
        Discard();
        return false;
    }
    m_strTemporary.clear();
    ReleaseInPlace();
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
    }
    if (m_nInPlaceFd >= 0) {
        [[maybe_unused]] const int ignored = ftruncate(m_nInPlaceFd, 0);
        ReleaseInPlace();
    }
}
