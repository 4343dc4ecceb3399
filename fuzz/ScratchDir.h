#pragma once
// The harnesses' private folder for one run, removed with everything in it (the tests' own
// temporary folder), and the bytes of the files in it.

#include <string>

#include "tests/support/TempDir.h"

namespace fuzzsupport {

using ScratchDir = testsupport::TempDir;

// The names of the folder's entries, sorted, each followed by a space.
std::string ListEntries(const ScratchDir& dir);

void WriteBytes(const std::string& path, const std::string& bytes);
// Reads the whole file into bytes; false when it cannot be opened.
bool ReadBytes(const std::string& path, std::string& bytes);

}  // namespace fuzzsupport
