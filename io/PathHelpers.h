#pragma once
// Every path the program takes apart or puts together: the shared helpers of the data sources
// and the conversions, on the run-time's splitter (platform/CrtPath) and std::filesystem.
//
// Paths follow POSIX rules: only '/' separates components; '\' and "x:" are ordinary
// characters of a name.

#include <string>

namespace io {

// True when the path exists, file or directory alike.
bool FileExists(const std::string& path);

// The final path component ("" for a path ending in '/').
std::string GetFileName(const std::string& path);

// The extension of the final path component, dot included ("" when it has none).
std::string GetFileExtension(const std::string& path);

// True when the path's extension is exactly lower or exactly upper: mixed case is refused.
bool HasExactExtension(const std::string& path, const char* lower, const char* upper);

// path without the extension of its final component: "/data/roads.shp" gives "/data/roads",
// "roads.old.SHP" gives "roads.old"; "maps.v2\roads" gives "maps".
std::string GetPathWithoutExtension(const std::string& path);

// The final component without its extension as std::filesystem takes it, where a name that
// starts with its only dot is all stem (".shp" stays ".shp").
std::string GetFileStem(const std::string& path);

// The folder that holds path's final component: "." for a bare name, "/" for one in the root.
std::string GetFolder(const std::string& path);

// path up to and including its last '/' ("" for a bare name): what a file beside it starts with.
std::string GetFolderPrefix(const std::string& path);

// name inside folder, with one '/' between them.
std::string JoinPath(const std::string& folder, const std::string& name);

// The path with "." and ".." components and repeated separators taken out as text, without
// asking the file system: two paths that name the same file this way compare equal.
std::string LexicallyNormal(const std::string& path);

}  // namespace io
