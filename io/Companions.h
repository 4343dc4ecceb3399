#pragma once
// The files that make up one shapefile, found beside the file the user named, and opened for
// reading only when they are regular files (a FIFO or a device would block a read for ever).

#include <string>
#include <string_view>

namespace io {

// The file beside path with the extension lowerExtension (".shp", ".shx", ".dbf", ".prj",
// ".cpg") in the case of path's own extension (".SHP" gives ".SHX"), or in the other case
// when only that file exists. Nothing else of the path changes.
std::string CompanionPath(const std::string& path, std::string_view lowerExtension);

// The companion CompanionPath gives when it is a regular file, else empty: the file a
// conversion reads, or none.
std::string ExistingCompanion(const std::string& path, std::string_view lowerExtension);

// True when path names a regular file (a symbolic link is followed).
bool IsRegularFile(const std::string& path);

// A read-only descriptor of path when it is a regular file, opened without waiting on FIFOs
// or devices; -1 otherwise, with errno telling why (EINVAL for a file that is not regular).
int OpenRegularFile(const std::string& path);

// Why a companion that is there cannot be opened for reading ("cannot read roads.dbf:
// Permission denied"); empty when it opens, is absent, or is no regular file (which counts as
// absent). A conversion that needs the file must not go on as if it were missing.
std::string UnreadableCompanionReason(const std::string& path);

}  // namespace io
