#pragma once
// The C run-time's path services as the shared path helpers use them: the access test and
// the path splitter, on strings of any length and under POSIX rules.

#include <string>

namespace crt {

// Like the run-time's _access: 0 when the path can be accessed in the given mode (0 tests
// existence only, files and directories alike), -1 otherwise.
int _access(const char* path, int mode);

// Like the run-time's _splitpath_s, without its buffer limits. Any output may be null. Paths
// follow POSIX rules: only '/' separates components, and '\' and "x:" are ordinary characters
// of a name, so drive is always empty. dir: up to and including the last '/'; ext: from the
// last '.' of the final component, dot included; fname: what lies between.
void _splitpath_s(const std::string& path, std::string* drive, std::string* dir, std::string* fname,
                  std::string* ext);

}  // namespace crt
