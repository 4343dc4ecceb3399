#include "engine/FileSink.h"

#include <cstdio>

#include "convert/OutputFile.h"

namespace engine {

namespace {

class CFileSink final : public IOutputSink {
public:
    bool Open(const std::string& path) override { return m_file.Open(path); }
    bool Write(const EncodedChunk& chunk) override {
        const std::string_view bytes = chunk.bytes.View();
        return bytes.empty() ||
               std::fwrite(bytes.data(), 1, bytes.size(), m_file.GetFile()) == bytes.size();
    }
    bool Commit() override {
        if (std::fflush(m_file.GetFile()) != 0) {
            m_file.Abandon();
            return false;
        }
        return m_file.Commit();
    }
    void Abandon() override { m_file.Abandon(); }

private:
    COutputFile m_file;
};

}  // namespace

std::unique_ptr<IOutputSink> CFileSinkFactory::NewSink() {
    return std::make_unique<CFileSink>();
}

}  // namespace engine
