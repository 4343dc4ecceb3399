#pragma once
// The output sink of a KMZ document: a zip archive whose one entry, doc.kml, is written chunk
// by chunk as the chunks arrive, through the output file's temporary-file-and-replace rules.

#include <ctime>
#include <functional>
#include <memory>
#include <vector>

#include "engine/OutputSink.h"
#include "kmz/ZipEntryWriter.h"

namespace kmz {

// The entry Google Earth and other viewers open first in a KMZ archive.
inline constexpr char kKmzEntryName[] = "doc.kml";

class CKmzSinkFactory final : public engine::IOutputSinkFactory {
public:
    // level: the deflate level the chunks were made with, which the archive records.
    // modified: the entry's time stamp; 0 means the time each sink is opened.
    explicit CKmzSinkFactory(int level, std::time_t modified = 0)
        : m_nLevel(level), m_nModified(modified) {}
    std::unique_ptr<engine::IOutputSink> NewSink() override;

    // The files an archive holds after doc.kml (icons the document names), asked for when
    // the document is complete.
    using StoredFiles = std::function<std::vector<ZipStoredFile>()>;
    void SetStoredFiles(StoredFiles files) { m_stored = std::move(files); }

private:
    int m_nLevel;
    std::time_t m_nModified;
    StoredFiles m_stored;
};

}  // namespace kmz
