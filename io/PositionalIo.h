#pragma once
// Reads and writes of a descriptor at explicit offsets, whole: a call the kernel cuts short
// or interrupts with a signal is carried on until every byte is moved or the file ends.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/Result.h"

namespace io {

// Reads count bytes at offset into out. The bytes read, fewer than count only where the file
// ends first, or the failure with its errno.
outcome::Result<std::size_t> ReadFullyAt(int fd, std::uint64_t offset, void* out,
                                         std::size_t count);

// Writes every byte at offset. A failure carries its errno (EIO for a write that moves
// nothing, EFBIG for an offset past what the descriptor can address).
outcome::Status WriteFullyAt(int fd, std::uint64_t offset, std::string_view bytes);

// Writes every byte at the descriptor's own position (a pipe, a device).
outcome::Status WriteFully(int fd, std::string_view bytes);

// Copies length bytes at from in the descriptor in to to in out (to out's own position when
// out is not seekable): by the kernel between the files where it can, without a pass through
// this process's memory, else through buffer (not empty). A failure carries its errno (EIO
// when in ends first).
outcome::Status CopyFullyAt(int in, std::uint64_t from, int out, std::uint64_t to,
                            std::uint64_t length, bool seekable, std::vector<char>& buffer);

}  // namespace io
