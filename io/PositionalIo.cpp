#include "io/PositionalIo.h"

#include <unistd.h>

#include <algorithm>

#include <cerrno>
#include <limits>

namespace io {

namespace {

bool Addressable(std::uint64_t offset, std::size_t count) {
    constexpr auto kMost = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
    return offset <= kMost && count <= kMost - offset;
}

// Writes with write (at offset, or at the position when there is none) until done.
outcome::Status Failed(int error) {
    return outcome::Failure{{}, error};
}

template <typename WriteFn>
outcome::Status WriteAll(std::string_view bytes, WriteFn&& write) {
    std::uint64_t done = 0;
    while (!bytes.empty()) {
        const ssize_t wrote = write(bytes, done);
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote <= 0) {
            return Failed(wrote < 0 ? errno : EIO);
        }
        bytes.remove_prefix(static_cast<std::size_t>(wrote));
        done += static_cast<std::uint64_t>(wrote);
    }
    return {};
}

}  // namespace

outcome::Result<std::size_t> ReadFullyAt(int fd, std::uint64_t offset, void* out,
                                         std::size_t count) {
    if (!Addressable(offset, count)) {
        return outcome::Failure{{}, EOVERFLOW};
    }
    auto* bytes = static_cast<char*>(out);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got =
            ::pread(fd, bytes + done, count - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return outcome::Failure{{}, errno};
        }
        if (got == 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    return done;
}

outcome::Status WriteFullyAt(int fd, std::uint64_t offset, std::string_view bytes) {
    if (!Addressable(offset, bytes.size())) {
        return Failed(EFBIG);
    }
    return WriteAll(bytes, [&](std::string_view rest, std::uint64_t done) {
        return ::pwrite(fd, rest.data(), rest.size(), static_cast<off_t>(offset + done));
    });
}

outcome::Status WriteFully(int fd, std::string_view bytes) {
    return WriteAll(bytes, [&](std::string_view rest, std::uint64_t /*done*/) {
        return ::write(fd, rest.data(), rest.size());
    });
}

outcome::Status CopyFullyAt(int in, std::uint64_t from, int out, std::uint64_t to,
                            std::uint64_t length, bool seekable, std::vector<char>& buffer) {
    std::uint64_t done = 0;
    while (seekable && done < length) {
        auto source = static_cast<off64_t>(from + done);
        auto target = static_cast<off64_t>(to + done);
        const ssize_t copied = ::copy_file_range(in, &source, out, &target,
                                                 static_cast<std::size_t>(length - done), 0);
        if (copied <= 0) {
            break;  // not between these files: read and write below
        }
        done += static_cast<std::uint64_t>(copied);
    }
    while (done < length) {
        const auto want =
            static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), length - done));
        const outcome::Result<std::size_t> got = ReadFullyAt(in, from + done, buffer.data(), want);
        if (!got) {
            return got.Error();
        }
        if (got.Value() == 0) {
            return Failed(EIO);
        }
        const std::string_view bytes(buffer.data(), got.Value());
        if (auto wrote = seekable ? WriteFullyAt(out, to + done, bytes) : WriteFully(out, bytes);
            !wrote) {
            return wrote;
        }
        done += got.Value();
    }
    return {};
}

}  // namespace io
