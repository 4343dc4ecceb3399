#pragma once
// A KMZ document on disk: a zip archive whose one entry, doc.kml, is written piece by piece
// as the document is produced, through the output file's temporary-file-and-replace rules.

#include <ctime>
#include <memory>
#include <string>

#include "convert/OutputFile.h"
#include "kmz/ChunkDeflater.h"
#include "kmz/ZipEntryWriter.h"

// The name Google Earth and other viewers look for first in a KMZ archive.
inline constexpr char kKmzEntryName[] = "doc.kml";

class CKmzFile {
public:
    CKmzFile() = default;
    CKmzFile(const CKmzFile&) = delete;
    CKmzFile& operator=(const CKmzFile&) = delete;

    // False when path cannot be written or the archive cannot be started; nothing has then
    // been created or changed. level is the deflate level of the pieces to come.
    bool Open(const std::string& path, int level, std::time_t modified = std::time(nullptr));
    // Appends the next piece of doc.kml. False once anything failed.
    bool Write(const DeflatedChunk& chunk);
    // Finishes the archive and puts it in place of the target. False on any failure, after
    // which an existing target is as it was and nothing is left beside it.
    bool Commit();
    // Drops what was written, as COutputFile::Abandon does.
    void Abandon();

private:
    COutputFile m_output;
    std::unique_ptr<CZipEntryWriter> m_pZip;
};
