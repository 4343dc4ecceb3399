#pragma once
// Path tests shared by the data sources and the conversion.

#include <string>

// True when the path exists, file or directory alike.
bool FileExists(const std::string& path);

// Paths follow POSIX rules: only '/' separates components; '\' and "x:" are ordinary
// characters of a name.

// The final path component ("" for a path ending in '/').
std::string GetFileName(const std::string& path);

// The extension of the final path component, dot included ("" when it has none).
std::string GetFileExtension(const std::string& path);

// True when the path's extension is exactly lower or exactly upper: mixed case is refused.
bool HasExactExtension(const std::string& path, const char* lower, const char* upper);
