#pragma once
// Path tests shared by the data sources and the conversion.

#include <string>

// True when the path exists, file or directory alike.
bool FileExists(const std::string& path);

// The extension of the final path component, dot included ("" when it has none).
// Both '/' and '\' end a directory; a leading letter with colon is a drive.
std::string GetFileExtension(const std::string& path);

// True when the path's extension is exactly lower or exactly upper: mixed case is refused.
bool HasExactExtension(const std::string& path, const char* lower, const char* upper);
