#pragma once
// A private folder made with mkdtemp for one harness run, removed with everything in it.

#include <filesystem>
#include <string>

namespace fuzzsupport {

class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    // The full path of a file name inside the folder.
    std::string File(const std::string& name) const { return (m_path / name).string(); }
    // The names of the folder's entries, sorted.
    std::string ListEntries() const;

private:
    std::filesystem::path m_path;
};

void WriteBytes(const std::string& path, const std::string& bytes);
// Reads the whole file into bytes; false when it cannot be opened.
bool ReadBytes(const std::string& path, std::string& bytes);

}  // namespace fuzzsupport
