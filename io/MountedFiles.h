#pragma once
// Files known under a path that the file system does not hold: the members of an archive,
// unpacked into unnamed scratch files and named by the archive's path joined with the
// member's name. Every test and open of a path in io/ goes through SystemPath.

#include <string>

namespace io {

// Takes over fd, a regular file open for reading (and kept open until the process ends), as
// the file that path names from now on.
void MountFile(const std::string& path, int fd);

// The path the system opens for path: one of its own for a mounted file (a fresh open of it
// has an offset of its own), else path itself.
std::string SystemPath(const std::string& path);

// True when path is a mounted file.
bool IsMounted(const std::string& path);

}  // namespace io
