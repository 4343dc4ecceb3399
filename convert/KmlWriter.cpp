#include "convert/KmlWriter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "io/OutputFile.h"
#include "kml/KmlPieces.h"
#include "platform/CodePage.h"
#include "spatial/Geometry.h"
#include "spatial/GeometryStore.h"

namespace {

using kml::FormatCoordinateLine;
using kml::kMaxCoordinateLine;

// Coordinate lines reach WriteUtf8 a batch at a time: the same bytes as a call per line, with
// the work of a call spread over many lines.
constexpr std::size_t kCoordinateBatch = 8192;

class CCoordinateBatch {
public:
    explicit CCoordinateBatch(CUtf8Stream& stream) : m_stream(stream) {}
    ~CCoordinateBatch() { Flush(); }
    CCoordinateBatch(const CCoordinateBatch&) = delete;
    CCoordinateBatch& operator=(const CCoordinateBatch&) = delete;

    void Add(double x, double y) {
        m_pEnd = FormatCoordinateLine(x, y, m_pEnd);
        if (m_pEnd >= m_text + kCoordinateBatch) {
            Flush();
        }
    }

private:
    void Flush() {
        WriteUtf8(m_stream,
                  DiskAscii{std::string_view(m_text, static_cast<std::size_t>(m_pEnd - m_text))});
        m_pEnd = m_text;
    }

    CUtf8Stream& m_stream;
    char m_text[kCoordinateBatch + kMaxCoordinateLine];
    char* m_pEnd = m_text;
};

void WriteCoordinates(CUtf8Stream& stream, const CGeometry& geometry, std::int32_t part) {
    const std::int32_t count = geometry.GetPartPointCount(part);
    VertexRun run{};
    geometry.GetPartVertices(part, run);
    // The run never reaches past the part; points beyond it come one call at a time.
    const std::int32_t inRun = std::clamp(run.count, 0, std::max(count, 0));
    CCoordinateBatch batch(stream);
    for (std::int32_t index = 0; index < inRun; ++index) {
        batch.Add(run.x[index], run.y[index]);
    }
    Point point{};
    for (std::int32_t index = inRun; index < count; ++index) {
        geometry.GetPartPoint(part, index, point);
        batch.Add(point.x, point.y);
    }
}

void WriteGeometry(CUtf8Stream& stream, const CGeometry& geometry) {
    const std::int32_t parts = geometry.GetPartCount();
    for (std::int32_t part = 0; part < parts && stream.Good(); ++part) {
        WriteUtf8(stream, kml::kPlacemarkHead);
        WriteUtf8(stream, kml::kLineHead);
        WriteUtf8(stream, kml::kCoordinatesHead);
        WriteCoordinates(stream, geometry, part);
        WriteUtf8(stream, kml::kCoordinatesTail);
        WriteUtf8(stream, kml::kLineTail);
        WriteUtf8(stream, kml::kPlacemarkTail);
    }
}

bool WriteDocument(CUtf8Stream& stream, const CGeometryStore& store) {
    WriteUtf8(stream, kml::kHeader);
    WriteUtf8(stream, kml::kStyle);
    FeaturePosition position;
    store.Begin(position);
    // The store holds only geometries; a hole ends the walk.
    while (CFeature* feature = store.Next(position)) {
        if (!stream.Good()) {
            break;
        }
        WriteGeometry(stream, *static_cast<const CGeometry*>(feature));
    }
    WriteUtf8(stream, kml::kClosing);
    return stream.Flush();
}

}  // namespace

bool WriteUtf8(CUtf8Stream& stream, std::string_view text) {
    if (!stream.Good()) {
        return false;
    }
    if (stream.WriteAscii(text)) {
        return stream.Good();
    }
    std::string utf8;
    if (!NarrowToUtf8(text, utf8)) {
        stream.SetFailed(EILSEQ);
        return false;
    }
    stream.WriteText(utf8);
    return stream.Good();
}

bool WriteUtf8(CUtf8Stream& stream, DiskAscii text) {
    if (!stream.Good()) {
        return false;
    }
    stream.WriteVerbatim(text.bytes);
    return stream.Good();
}

bool WriteKmlDocument(const std::string& kmlPath, CGeometryStore* store, int* error) {
    int ignored = 0;
    int& why = error != nullptr ? *error : ignored;
    why = 0;
    if (store == nullptr) {
        return false;
    }
    io::COutputFile file;
    if (!file.Open(kmlPath)) {
        why = file.GetError();
        return false;
    }
    CUtf8Stream stream(file.GetFile());
    if (!WriteDocument(stream, *store)) {
        why = stream.GetError();
        file.Abandon();
        return false;
    }
    if (!file.Commit()) {
        why = file.GetError();
        return false;
    }
    return true;
}
