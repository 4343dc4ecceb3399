#include "io/Companions.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

#include "io/MountedFiles.h"
#include "io/PathHelpers.h"
#include "platform/AsciiCase.h"
#include "platform/ErrorText.h"

namespace io {

namespace {

bool IsUpperCase(std::string_view text) {
    const bool hasUpper =
        std::any_of(text.begin(), text.end(), [](char c) { return ascii::IsUpper(c); });
    const bool hasLower =
        std::any_of(text.begin(), text.end(), [](char c) { return ascii::IsLower(c); });
    return hasUpper && !hasLower;
}

std::string InCase(std::string_view extension, bool upper) {
    return upper ? ascii::Upper(extension) : ascii::Lower(extension);
}

bool Exists(const std::string& path) {
    struct stat status {};
    return stat(io::SystemPath(path).c_str(), &status) == 0 || errno != ENOENT;
}

}  // namespace

std::string CompanionPath(const std::string& path, std::string_view lowerExtension) {
    const std::string base = GetPathWithoutExtension(path);
    const bool upper = IsUpperCase(GetFileExtension(path));
    std::string sameCase = base + InCase(lowerExtension, upper);
    if (Exists(sameCase)) {
        return sameCase;
    }
    std::string otherCase = base + InCase(lowerExtension, !upper);
    return Exists(otherCase) ? otherCase : sameCase;
}

std::string ExistingCompanion(const std::string& path, std::string_view lowerExtension) {
    std::string companion = CompanionPath(path, lowerExtension);
    return IsRegularFile(companion) ? companion : std::string{};
}

bool IsRegularFile(const std::string& path) {
    struct stat status {};
    return stat(io::SystemPath(path).c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

int OpenRegularFile(const std::string& path) {
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; the type is then checked
    // on the open descriptor, so nothing can be swapped in between.
    const int fd = open(io::SystemPath(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return -1;
    }
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        errno = EINVAL;
        return -1;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const int error = errno;
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

std::string UnreadableCompanionReason(const std::string& path) {
    if (path.empty()) {
        return {};
    }
    const int fd = OpenRegularFile(path);
    if (fd >= 0) {
        close(fd);
        return {};
    }
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR || error == EINVAL) {
        return {};
    }
    return "cannot read " + path + ": " + ErrorText(error);
}

}  // namespace io
