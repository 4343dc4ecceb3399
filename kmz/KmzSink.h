#pragma once
// The output sink of a KMZ document: a zip archive whose one entry, doc.kml, is written chunk
// by chunk as the chunks arrive, through the output file's temporary-file-and-replace rules.

#include <ctime>
#include <memory>
#include <vector>

#include "engine/OutputSink.h"
#include "kmz/ZipEntryWriter.h"

// The entry Google Earth and other viewers open first in a KMZ archive.
inline constexpr char kKmzEntryName[] = "doc.kml";

class CKmzSinkFactory final : public engine::IOutputSinkFactory {
public:
    // level: the deflate level the chunks were made with, which the archive records.
    // modified: the entry's time stamp; 0 means the time each sink is opened.
    explicit CKmzSinkFactory(int level, std::time_t modified = 0)
        : m_nLevel(level), m_nModified(modified) {}
    std::unique_ptr<engine::IOutputSink> NewSink() override;

    // A file every archive of this factory holds after doc.kml (an icon the document uses).
    void AddStoredFile(ZipStoredFile file) { m_stored.push_back(std::move(file)); }

private:
    int m_nLevel;
    std::time_t m_nModified;
    std::vector<ZipStoredFile> m_stored;
};
