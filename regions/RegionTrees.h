#pragma once
// One regionated archive of several inputs: doc.kml first, with a Folder for each input, named
// after it and in the order given, that links the root of the input's own tree of tiles; then
// each tree in a folder of its own (tiles/<n>/), each with its own Schema and styles; then
// every input's icons. The archive appears only once every tree is in it.

#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "io/OutputFile.h"
#include "kmz/ZipEntryWriter.h"
#include "regions/RegionsConversion.h"

namespace regions {

class CRegionTrees {
public:
    CRegionTrees() = default;
    ~CRegionTrees();
    CRegionTrees(const CRegionTrees&) = delete;
    CRegionTrees& operator=(const CRegionTrees&) = delete;

    // Opens the archive at path and writes doc.kml for inputs (their shapefiles' paths); false
    // when that failed (ErrorNumber says why). The entries carry the newest input's time.
    bool Open(const std::string& path, const std::vector<std::string>& inputs);
    // Converts inputs[index] into its tree; any failure is the archive's end, to be abandoned.
    report::ConversionReport AddTree(std::size_t index, const RegionsSettings& settings,
                                     const engine::EngineProgressFn& progress = {});
    // Writes the icons and the directory and puts the archive in place; false on any failure,
    // leaving nothing.
    bool Commit();
    // Drops everything written; an existing target is as it was.
    void Abandon();
    int ErrorNumber() const { return m_nError; }

    // The folder of the tree of the input at index.
    static std::string TreeFolder(std::size_t index);

private:
    bool WriteDocument(const std::string& title);

    std::string m_strPath;
    std::vector<std::string> m_inputs;
    io::COutputFile m_output;
    std::unique_ptr<kmz::CZipEntryWriter> m_pZip;
    std::vector<kmz::ZipStoredFile> m_icons;
    std::time_t m_modified = 0;
    int m_nError = 0;
};

}  // namespace regions
