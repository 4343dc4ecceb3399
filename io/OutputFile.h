#pragma once
// The file a document is written to: a new file beside the target that replaces it only once
// complete, or the target itself where the folder refuses new files or the replacement, or the
// target is no regular file. Every other failure leaves the target exactly as it was. The
// path "-" is the standard output, written as it comes.

#include <cstdio>
#include <string>

namespace io {

// The output path that means the standard output.
inline constexpr char kStandardOutput[] = "-";

class COutputFile {
public:
    COutputFile() = default;
    // Abandons a file that was opened and not committed.
    ~COutputFile();
    COutputFile(const COutputFile&) = delete;
    COutputFile& operator=(const COutputFile&) = delete;

    // False when path cannot be written; nothing has then been created or changed.
    bool Open(const std::string& path);
    std::FILE* GetFile() const { return m_pFile; }
    // Closes the file and puts it in place of the target. False on any failure, after which
    // an existing target is as it was and no file is left beside it.
    bool Commit();
    // Closes the file and drops what was written: the file beside the target is removed, a
    // regular target written in place is emptied rather than left as a partial document.
    void Abandon();
    // Why the last Open or Commit failed, as an errno value (0 when it did not fail).
    int GetError() const { return m_nError; }

private:
    bool OpenStandardOutput();
    bool OpenExisting(const std::string& path, unsigned mode);
    bool OpenBeside(const std::string& target, bool keepMode, unsigned mode);
    bool OpenInPlace(const std::string& path);
    bool AdoptInPlace(int fd);
    void KeepForEmptying(int fd);
    bool CloseFile();
    bool Replace();
    void ReleaseInPlace();
    void Discard();
    bool Fail();

    std::FILE* m_pFile = nullptr;
    std::string m_strTarget;
    std::string m_strTemporary;  // empty when the target is written in place
    int m_nCleanupSlot = -1;     // the temporary's slot in the interrupt cleanup
    int m_nInPlaceFd = -1;       // a regular target written in place, to empty on failure
    int m_nInPlaceSlot = -1;     // its slot in the interrupt cleanup
    int m_nError = 0;
};

}  // namespace io
