#include "convert/KmlWriter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "convert/FixedDecimal.h"
#include "convert/OutputFile.h"
#include "platform/CodePage.h"
#include "spatial/Geometry.h"
#include "spatial/GeometryStore.h"

namespace {

constexpr std::string_view kHeader =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n"
    "<Document>\n";
constexpr std::string_view kStyle =
    "<Style id=\"symbolLine\"><LineStyle><color>efffaa00</color><width>2</width></LineStyle>"
    "<PolyStyle><color>efffaa00</color></PolyStyle></Style>\n";
constexpr std::string_view kPlacemarkHead = "<Placemark>\n<styleUrl>#symbolLine</styleUrl>\n";
constexpr std::string_view kLineHead = "<LineString>\n";
constexpr std::string_view kCoordinatesHead = "<coordinates>\n";
constexpr std::string_view kCoordinatesTail = "</coordinates>\n";
constexpr std::string_view kLineTail = "</LineString>\n";
constexpr std::string_view kPlacemarkTail = "</Placemark>\n";
constexpr std::string_view kClosing = "</Document>\n</kml>";

// x, a comma, y, CR and LF.
constexpr std::size_t kMaxCoordinateLine = 2 * kFixed6MaxChars + 3;
// Coordinate lines reach WriteUtf8 a batch at a time: the same bytes as a call per line, with
// the work of a call spread over many lines.
constexpr std::size_t kCoordinateBatch = 8192;

// Formatted with the line end as it goes to disk: the text is ASCII by construction, so it
// needs no scan and no translation on its way out.
char* FormatCoordinateLine(double x, double y, char* out) {
    out = FormatFixed6(x, out);
    *out++ = ',';
    out = FormatFixed6(y, out);
    std::memcpy(out, "\r\n", 2);
    return out + 2;
}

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
        WriteUtf8(stream, kPlacemarkHead);
        WriteUtf8(stream, kLineHead);
        WriteUtf8(stream, kCoordinatesHead);
        WriteCoordinates(stream, geometry, part);
        WriteUtf8(stream, kCoordinatesTail);
        WriteUtf8(stream, kLineTail);
        WriteUtf8(stream, kPlacemarkTail);
    }
}

bool WriteDocument(CUtf8Stream& stream, const CGeometryStore& store) {
    WriteUtf8(stream, kHeader);
    WriteUtf8(stream, kStyle);
    FeaturePosition position;
    store.Begin(position);
    // The store holds only geometries; a hole ends the walk.
    while (CFeature* feature = store.Next(position)) {
        if (!stream.Good()) {
            break;
        }
        WriteGeometry(stream, *static_cast<const CGeometry*>(feature));
    }
    WriteUtf8(stream, kClosing);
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
    COutputFile file;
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
