#include "kmz/KmzSink.h"

#include "io/OutputFile.h"
#include "kmz/ZipEntryWriter.h"

namespace kmz {

namespace {

class CKmzSink final : public engine::IOutputSink {
public:
    CKmzSink(int level, std::time_t modified, CKmzSinkFactory::StoredFiles stored)
        : m_nLevel(level), m_nModified(modified), m_stored(std::move(stored)) {}

    bool Open(const std::string& path) override {
        if (m_pZip != nullptr) {
            return false;
        }
        if (!m_output.Open(path)) {
            m_nError = m_output.GetError();
            return false;
        }
        m_pZip = std::make_unique<CZipEntryWriter>(m_output.GetFile());
        const std::time_t modified = m_nModified != 0 ? m_nModified : std::time(nullptr);
        if (!m_pZip->Begin(kKmzEntryName, m_nLevel, modified)) {
            m_nError = m_pZip->Error();
            Abandon();
            return false;
        }
        return true;
    }

    // Only deflated chunks, which carry the CRC of what they hold, belong in the archive.
    bool Write(const engine::EncodedChunk& chunk) override {
        if (m_pZip == nullptr || !chunk.hasCrc32) {
            return false;
        }
        if (!m_pZip->Append(chunk.bytes.View(), chunk.rawCrc32, chunk.rawSize)) {
            m_nError = m_pZip->Error();
            return false;
        }
        return true;
    }

    bool Commit() override {
        if (m_pZip == nullptr) {
            return false;
        }
        const bool finished = m_pZip->Finish(m_stored ? m_stored() : std::vector<ZipStoredFile>());
        m_nError = m_pZip->Error();
        m_pZip.reset();
        if (!finished) {
            m_output.Abandon();
            return false;
        }
        const bool committed = m_output.Commit();
        m_nError = m_output.GetError();
        return committed;
    }

    void Abandon() override {
        m_pZip.reset();
        m_output.Abandon();
    }
    int ErrorNumber() const override { return m_nError; }

private:
    int m_nLevel;
    std::time_t m_nModified;
    CKmzSinkFactory::StoredFiles m_stored;
    io::COutputFile m_output;
    std::unique_ptr<CZipEntryWriter> m_pZip;
    int m_nError = 0;
};

}  // namespace

std::unique_ptr<engine::IOutputSink> CKmzSinkFactory::NewSink() {
    return std::make_unique<CKmzSink>(m_nLevel, m_nModified, m_stored);
}

}  // namespace kmz
