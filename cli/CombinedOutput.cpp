/*
 * Joins several conversions into one output document. A single sink holds the output from Open to
 * Commit. The head and the tail are encoded here with their places marked, and between them each
 * conversion writes through wrappers that pass its chunks to that same sink but turn its own
 * opening, committing and abandoning into nothing. The order is Open, the conversions one at a
 * time, then Commit, or Abandon after a failure; there is no lock, so two conversions must not
 * write at once.
 */
#include "cli/CombinedOutput.h"

namespace cli {

namespace {

// Every chunk of a conversion lies inside the document: none begins or ends it.
class CPartEncoder final : public engine::IChunkEncoder {
public:
    explicit CPartEncoder(std::unique_ptr<engine::IChunkEncoder> inner)
        : m_pInner(std::move(inner)) {}
    void Encode(engine::CByteBuffer& formatted, engine::ChunkPlace /*place*/,
                engine::EncodedChunk& out) override {
        m_pInner->Encode(formatted, engine::ChunkPlace{}, out);
    }

private:
    std::unique_ptr<engine::IChunkEncoder> m_pInner;
};

// Hands a conversion's chunks to the shared output; opening and committing are the output's.
class CPartSink final : public engine::IOutputSink {
public:
    explicit CPartSink(engine::IOutputSink& output) : m_output(output) {}
    bool Open(const std::string& /*path*/) override { return true; }
    bool Write(const engine::EncodedChunk& chunk) override { return m_output.Write(chunk); }
    bool Commit() override { return true; }
    // A failed conversion takes nothing back: its chunks stay in the shared output, so whoever
    // runs the conversions has to abandon the whole document.
    void Abandon() override {}
    int ErrorNumber() const override { return m_output.ErrorNumber(); }

private:
    engine::IOutputSink& m_output;
};

}  // namespace

class CCombinedOutput::CPartEncoders final : public engine::IChunkEncoderFactory {
public:
    explicit CPartEncoders(engine::IChunkEncoderFactory& inner) : m_inner(inner) {}
    std::unique_ptr<engine::IChunkEncoder> NewEncoder() override {
        return std::make_unique<CPartEncoder>(m_inner.NewEncoder());
    }
    std::size_t PreferredChunkBytes() const override { return m_inner.PreferredChunkBytes(); }

private:
    engine::IChunkEncoderFactory& m_inner;
};

class CCombinedOutput::CPartSinks final : public engine::IOutputSinkFactory {
public:
    explicit CPartSinks(engine::IOutputSink& output) : m_output(output) {}
    std::unique_ptr<engine::IOutputSink> NewSink() override {
        return std::make_unique<CPartSink>(m_output);
    }

private:
    engine::IOutputSink& m_output;
};

// m_pSink is declared before m_pPartSinks, so it is already made when it is dereferenced here; the
// members must keep that order.
CCombinedOutput::CCombinedOutput(engine::IChunkEncoderFactory& encoders,
                                 engine::IOutputSinkFactory& sinks)
    : m_encoders(encoders),
      m_pSink(sinks.NewSink()),
      m_pPartEncoders(std::make_unique<CPartEncoders>(encoders)),
      m_pPartSinks(std::make_unique<CPartSinks>(*m_pSink)) {}

// Defined here because deleting the nested factories needs their complete types.
CCombinedOutput::~CCombinedOutput() {
    Abandon();
}

bool CCombinedOutput::Open(const std::string& path, const std::string& head) {
    // m_bOpen stays true when only the head fails, so that Abandon or the destructor still drops
    // the opened sink.
    m_bOpen = m_pSink->Open(path);
    return m_bOpen && WriteText(head, engine::ChunkPlace{true, false});
}

engine::IChunkEncoderFactory& CCombinedOutput::PartEncoders() {
    return *m_pPartEncoders;
}

engine::IOutputSinkFactory& CCombinedOutput::PartSinks() {
    return *m_pPartSinks;
}

bool CCombinedOutput::WriteText(const std::string& text, engine::ChunkPlace place) {
    // The encoder comes from m_encoders itself, since one from PartEncoders would discard the
    // place.
    std::unique_ptr<engine::IChunkEncoder> encoder = m_encoders.NewEncoder();
    engine::CByteBuffer formatted;
    formatted.Append(text);
    engine::EncodedChunk chunk;
    encoder->Encode(formatted, place, chunk);
    return m_pSink->Write(chunk);
}

bool CCombinedOutput::Commit(const std::string& tail) {
    if (!m_bOpen) {
        return false;
    }
    if (!WriteText(tail, engine::ChunkPlace{false, true}) || !m_pSink->Commit()) {
        // The number is copied before the sink is abandoned, so that ErrorNumber goes on reporting
        // this failure.
        m_nError = m_pSink->ErrorNumber();
        Abandon();
        return false;
    }
    // Keeps the destructor from abandoning the document just committed.
    m_bOpen = false;
    return true;
}

void CCombinedOutput::Abandon() {
    if (m_bOpen) {
        m_pSink->Abandon();
        m_bOpen = false;
    }
}

void CCombinedOutput::AddStoredFiles(std::vector<kmz::ZipStoredFile> files) {
    for (kmz::ZipStoredFile& file : files) {
        m_stored.push_back(std::move(file));
    }
}

int CCombinedOutput::ErrorNumber() const {
    return m_nError != 0 ? m_nError : m_pSink->ErrorNumber();
}

}  // namespace cli
