#include "kmz/KmzFile.h"

bool CKmzFile::Open(const std::string& path, int level, std::time_t modified) {
    if (m_pZip != nullptr || !m_output.Open(path)) {
        return false;
    }
    m_pZip = std::make_unique<CZipEntryWriter>(m_output.GetFile());
    if (!m_pZip->Begin(kKmzEntryName, level, modified)) {
        Abandon();
        return false;
    }
    return true;
}

bool CKmzFile::Write(const DeflatedChunk& chunk) {
    return m_pZip != nullptr && m_pZip->Append(chunk);
}

bool CKmzFile::Commit() {
    if (m_pZip == nullptr) {
        return false;
    }
    const bool finished = m_pZip->Finish();
    m_pZip.reset();
    if (!finished) {
        m_output.Abandon();
        return false;
    }
    return m_output.Commit();
}

void CKmzFile::Abandon() {
    m_pZip.reset();
    m_output.Abandon();
}
