#include "engine/FileSink.h"

#include <cerrno>
#include <cstdio>

#include "io/OutputFile.h"

namespace engine {

namespace {

class CFileSink final : public IOutputSink {
public:
    bool Open(const std::string& path) override {
        const bool opened = m_file.Open(path);
        m_nError = m_file.GetError();
        return opened;
    }
    bool Write(const EncodedChunk& chunk) override {
        const std::string_view bytes = chunk.bytes.View();
        if (bytes.empty() ||
            std::fwrite(bytes.data(), 1, bytes.size(), m_file.GetFile()) == bytes.size()) {
            return true;
        }
        m_nError = errno;
        return false;
    }
    bool Commit() override {
        if (std::fflush(m_file.GetFile()) != 0) {
            m_nError = errno;
            m_file.Abandon();
            return false;
        }
        const bool committed = m_file.Commit();
        m_nError = m_file.GetError();
        return committed;
    }
    void Abandon() override { m_file.Abandon(); }
    int ErrorNumber() const override { return m_nError; }

private:
    COutputFile m_file;
    int m_nError = 0;
};

}  // namespace

std::unique_ptr<IOutputSink> CFileSinkFactory::NewSink() {
    return std::make_unique<CFileSink>();
}

}  // namespace engine
