#pragma once
// Unnamed files for bytes that must be read back at random: nothing is left of them whatever
// ends the program.

#include <string>

namespace io {

// A new empty file open for reading and writing, with no name: in the folder of nearPath
// (where there is room for what came from there), else in /tmp. -1 with errno set
// when none of them takes one.
int OpenScratchFile(const std::string& nearPath);

}  // namespace io
