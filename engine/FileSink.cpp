#include "engine/FileSink.h"

#include <limits.h>
#include <sys/uio.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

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
    // One system call for the whole batch, past stdio's buffer.
    bool WriteBatch(const std::vector<const EncodedChunk*>& chunks) override {
        if (std::fflush(m_file.GetFile()) != 0) {
            m_nError = errno;
            return false;
        }
        m_pieces.clear();
        for (const EncodedChunk* chunk : chunks) {
            const std::string_view bytes = chunk->bytes.View();
            if (!bytes.empty()) {
                m_pieces.push_back({const_cast<char*>(bytes.data()), bytes.size()});
            }
        }
        return WritePieces();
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
    bool WritePieces() {
        const int fd = fileno(m_file.GetFile());
        std::size_t first = 0;
        while (first < m_pieces.size()) {
            const int count =
                static_cast<int>(std::min<std::size_t>(m_pieces.size() - first, IOV_MAX));
            const ssize_t written = writev(fd, &m_pieces[first], count);
            if (written < 0) {
                if (errno == EINTR) {
                    continue;
                }
                m_nError = errno;
                return false;
            }
            // A short write: on from the first byte not written.
            auto left = static_cast<std::size_t>(written);
            while (first < m_pieces.size() && left >= m_pieces[first].iov_len) {
                left -= m_pieces[first].iov_len;
                ++first;
            }
            if (left > 0) {
                m_pieces[first].iov_base = static_cast<char*>(m_pieces[first].iov_base) + left;
                m_pieces[first].iov_len -= left;
            }
        }
        return true;
    }

    io::COutputFile m_file;
    std::vector<iovec> m_pieces;
    int m_nError = 0;
};

}  // namespace

std::unique_ptr<IOutputSink> CFileSinkFactory::NewSink() {
    return std::make_unique<CFileSink>();
}

}  // namespace engine
