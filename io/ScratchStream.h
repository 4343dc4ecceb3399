#pragma once
// Unnamed scratch files as stdio streams, for bytes spooled one after the other and read
// back later.

#include <cstdio>
#include <string>

namespace io {

// A new empty stream for reading and writing with no name (see OpenScratchFile), else the
// C library's temporary file; null with errno set when neither opens.
std::FILE* OpenScratchStream(const std::string& nearPath);

}  // namespace io
