#include "engine/KmlLinesFormat.h"

#include <algorithm>
#include <string>

#include "kml/KmlPieces.h"

namespace engine {

namespace {

struct DiskPieces {
    std::string header = kml::OnDisk(kml::kHeader) + kml::OnDisk(kml::kStyle);
    std::string partHead = kml::OnDisk(kml::kPlacemarkHead) + kml::OnDisk(kml::kLineHead) +
                           kml::OnDisk(kml::kCoordinatesHead);
    std::string partTail = kml::OnDisk(kml::kCoordinatesTail) + kml::OnDisk(kml::kLineTail) +
                           kml::OnDisk(kml::kPlacemarkTail);
    std::string closing = kml::OnDisk(kml::kClosing);
};

const DiskPieces& Pieces() {
    static const DiskPieces pieces;
    return pieces;
}

// Lines formatted per reservation: enough to amortise it, few enough to keep the room asked
// for small.
constexpr std::int32_t kLinesPerReserve = 256;

class CKmlLinesFormatter final : public IRecordFormatter {
public:
    CKmlLinesFormatter() : m_pieces(Pieces()) {}

    void Header(CByteBuffer& out) override { out.Append(m_pieces.header); }
    void BeginRecord(const RecordView& /*record*/, CByteBuffer& /*out*/) override {}
    void BeginPart(const RecordView& /*record*/, const PartView& /*part*/,
                   CByteBuffer& out) override {
        out.Append(m_pieces.partHead);
    }
    void Vertices(const VertexBatch& batch, CByteBuffer& out) override {
        for (std::int32_t done = 0; done < batch.count;) {
            const std::int32_t lines = std::min(kLinesPerReserve, batch.count - done);
            char* end = out.Reserve(static_cast<std::size_t>(lines) * kml::kMaxCoordinateLine);
            for (std::int32_t i = done; i < done + lines; ++i) {
                end = kml::FormatCoordinateLine(batch.x[i], batch.y[i], end);
            }
            out.Commit(end);
            done += lines;
        }
    }
    void EndPart(CByteBuffer& out) override { out.Append(m_pieces.partTail); }
    void EndRecord(CByteBuffer& /*out*/) override {}
    void Footer(CByteBuffer& out) override { out.Append(m_pieces.closing); }

private:
    const DiskPieces& m_pieces;
};

}  // namespace

std::unique_ptr<IRecordFormatter> CKmlLinesFormat::NewFormatter() {
    return std::make_unique<CKmlLinesFormatter>();
}

}  // namespace engine
