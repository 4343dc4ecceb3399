#pragma once
// One output document that several conversions write one after the other (--combine): the
// document's head, then each conversion's chunks as its engine hands them over, then the
// document's end, in one file (or one archive's doc.kml) that appears only once complete.

#include <memory>
#include <string>
#include <vector>

#include "engine/ChunkEncoder.h"
#include "engine/OutputSink.h"
#include "kmz/ZipEntryWriter.h"

namespace cli {

class CCombinedOutput {
public:
    // encoders and sinks make the chunks' encoding and the output (a .kml file, a KMZ
    // archive); borrowed for the output's life.
    CCombinedOutput(engine::IChunkEncoderFactory& encoders, engine::IOutputSinkFactory& sinks);
    ~CCombinedOutput();
    CCombinedOutput(const CCombinedOutput&) = delete;
    CCombinedOutput& operator=(const CCombinedOutput&) = delete;

    // Opens the output at path and writes head; false when that failed (ErrorNumber says why).
    bool Open(const std::string& path, const std::string& head);
    // The encoders and sinks of each conversion: the chunks go on into this output, which no
    // conversion opens, ends or commits.
    engine::IChunkEncoderFactory& PartEncoders();
    engine::IOutputSinkFactory& PartSinks();
    // Writes tail and puts the document in place; false on any failure, leaving nothing.
    bool Commit(const std::string& tail);
    // Drops everything written; an existing target is as it was.
    void Abandon();
    int ErrorNumber() const;

    // Files an archive holds after doc.kml (each input's icons), added as each input is done.
    void AddStoredFiles(std::vector<kmz::ZipStoredFile> files);
    std::vector<kmz::ZipStoredFile> StoredFiles() const { return m_stored; }

private:
    class CPartEncoders;
    class CPartSinks;

    bool WriteText(const std::string& text, engine::ChunkPlace place);

    engine::IChunkEncoderFactory& m_encoders;
    std::unique_ptr<engine::IOutputSink> m_pSink;
    std::unique_ptr<CPartEncoders> m_pPartEncoders;
    std::unique_ptr<CPartSinks> m_pPartSinks;
    bool m_bOpen = false;
    int m_nError = 0;
    std::vector<kmz::ZipStoredFile> m_stored;  // why the commit failed, kept past the abandoning
};

}  // namespace cli
