#include "cartography/GroupedFileSink.h"

#include <sys/stat.h>

#include <cerrno>
#include <vector>

#include "cartography/SpooledGroupSink.h"
#include "io/OutputFile.h"
#include "io/PositionalIo.h"

namespace cartography {

namespace {

// A piece of the finished document: text, or bytes of the spool.
struct Piece {
    std::uint64_t outputOffset;
    std::string_view text;  // when length is 0
    std::uint64_t spoolOffset = 0;
    std::uint64_t length = 0;
};

class CGroupedFileSink final : public CSpooledGroupSink {
public:
    explicit CGroupedFileSink(const CCartography& cartography) : CSpooledGroupSink(cartography) {}

private:
    bool OpenTarget(const std::string& path) override { return m_output.Open(path); }
    bool CommitTarget() override { return m_output.Commit(); }
    void AbandonTarget() override { m_output.Abandon(); }
    int TargetError() const override { return m_output.Error(); }

    bool PassFrame(const GroupFrame& /*frame*/, std::string_view encoded) override {
        return WriteDirect(encoded);
    }
    bool PassText(std::string_view text) override { return WriteDirect(text); }

    // The rest of the document, after what was written straight, each piece at its place.
    bool BeginPlacing() override {
        if (std::fflush(m_output.GetFile()) != 0) {
            SetError(errno);
            return false;
        }
        m_pieces.clear();
        m_nPlaced = m_nDirectBytes;
        return true;
    }
    bool PlaceText(std::string_view text) override {
        m_pieces.push_back({m_nPlaced, text});
        m_nPlaced += text.size();
        return true;
    }
    bool PlaceSpooled(const GroupFrame& frame, std::uint64_t spoolOffset) override {
        m_pieces.push_back({m_nPlaced, {}, spoolOffset, frame.length});
        m_nPlaced += frame.length;
        return true;
    }
    bool EndPlacing() override { return Place(); }

    bool WriteDirect(std::string_view bytes) {
        if (std::fwrite(bytes.data(), 1, bytes.size(), m_output.GetFile()) != bytes.size()) {
            SetError(errno);
            return false;
        }
        m_nDirectBytes += bytes.size();
        return true;
    }

    // Writes the pieces where they belong: at their offsets in a regular file, one after the
    // other into anything else (a pipe, a device). One thread: writes into one file take its
    // lock in turn, and several threads only contend for it.
    bool Place() {
        const int output = ::fileno(m_output.GetFile());
        struct stat info {};
        const bool seekable = ::fstat(output, &info) == 0 && S_ISREG(info.st_mode);
        std::vector<char> buffer(kCopyBytes);
        for (const Piece& piece : m_pieces) {
            const outcome::Status placed =
                piece.length == 0
                    ? (seekable ? io::WriteFullyAt(output, piece.outputOffset, piece.text)
                                : io::WriteFully(output, piece.text))
                    : io::CopyFullyAt(SpoolDescriptor(), piece.spoolOffset, output,
                                      piece.outputOffset, piece.length, seekable, buffer);
            if (!placed) {
                SetError(placed.Error().error);
                return false;
            }
        }
        return true;
    }

    static constexpr std::size_t kCopyBytes = std::size_t{1} << 20;

    io::COutputFile m_output;
    std::uint64_t m_nDirectBytes = 0;  // written straight into the file
    std::vector<Piece> m_pieces;
    std::uint64_t m_nPlaced = 0;  // where the next piece goes
};

}  // namespace

std::unique_ptr<engine::IOutputSink> NewGroupedFileSink(const CCartography& cartography) {
    return std::make_unique<CGroupedFileSink>(cartography);
}

}  // namespace cartography
