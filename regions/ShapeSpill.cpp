#include "regions/ShapeSpill.h"

#include <shapefil.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "dbf/DbfRow.h"
#include "fullkml/FullRecordFormatter.h"
#include "io/ScratchStream.h"
#include "regions/VertexArrays.h"
#include "shp/ShapeTypes.h"

namespace regions {

namespace {

template <typename T>
void AppendValue(engine::CByteBuffer& out, T value) {
    out.Append(std::string_view(reinterpret_cast<const char*>(&value), sizeof value));
}

void AppendDoubles(engine::CByteBuffer& out, const double* values, std::int32_t count) {
    out.Append(std::string_view(reinterpret_cast<const char*>(values),
                                sizeof(double) * static_cast<std::size_t>(count)));
}

class CSpillFormatter final : public engine::IRecordFormatter {
public:
    explicit CSpillFormatter(fullkml::CFullKmlFormat& native)
        : m_native(native), m_records(native.Document()) {}
    // Hands in the notes of its text and the records left out, as the native formatter does.
    ~CSpillFormatter() override { m_native.MergeNotes(m_records.Notes(), m_nDeleted); }

    void Header(engine::CByteBuffer&) override {}
    void Footer(engine::CByteBuffer&) override {}

    void BeginRecord(const engine::RecordView& record, engine::CByteBuffer& out) override {
        // Rows the table marks deleted are left out, as the native document leaves them out.
        m_bDeleted = dbf::IsDeletedRow(record.dbfRow);
        if (m_bDeleted) {
            ++m_nDeleted;
            return;
        }
        m_nShapeType = record.shapeType;
        m_strHead.clear();
        m_records.AppendPlacemarkHead(record.index, record.dbfRow, m_strHead);
        AppendValue(out, kTagRecord);
        AppendValue(out, record.index);
        AppendValue(out, record.shapeType);
        AppendValue(out, static_cast<std::uint32_t>(m_strHead.size()));
        out.Append(m_strHead);
        if (const fullkml::IPlacemarkStyling* styling =
                m_native.Document().Options().styling.get()) {
            const fullkml::PlacemarkHeight height = styling->HeightOf(record.dbfRow, true);
            if (height.extruded) {
                AppendValue(out, kTagHeight);
                AppendValue(out, height.height);
            }
        }
    }
    void ResumeRecord(const engine::RecordView& record) override {
        m_bDeleted = dbf::IsDeletedRow(record.dbfRow);
        m_nShapeType = record.shapeType;
    }
    void BeginPart(const engine::RecordView&, const engine::PartView&,
                   engine::CByteBuffer& out) override {
        if (!m_bDeleted) {
            AppendValue(out, kTagPart);
        }
    }
    void Vertices(const engine::VertexBatch& batch, engine::CByteBuffer& out) override {
        if (m_bDeleted) {
            return;
        }
        const double* z = m_records.AltitudesFor(m_nShapeType, batch.z);
        AppendValue(out, z != nullptr ? kTagVerticesZ : kTagVertices);
        AppendValue(out, batch.count);
        AppendDoubles(out, batch.x, batch.count);
        AppendDoubles(out, batch.y, batch.count);
        if (z != nullptr) {
            AppendDoubles(out, z, batch.count);
        }
    }
    void EndPart(engine::CByteBuffer&) override {}
    void EndRecord(engine::CByteBuffer& out) override {
        if (!m_bDeleted) {
            AppendValue(out, kTagEnd);
        }
    }

private:
    fullkml::CFullKmlFormat& m_native;
    fullkml::CFullRecordFormatter m_records;
    std::string m_strHead;
    std::int32_t m_nShapeType = 0;
    bool m_bDeleted = false;
    std::uint64_t m_nDeleted = 0;
};

template <typename T>
bool ReadValue(std::string_view& bytes, T& value) {
    if (bytes.size() < sizeof value) {
        return false;
    }
    std::memcpy(&value, bytes.data(), sizeof value);
    bytes.remove_prefix(sizeof value);
    return true;
}

bool ReadDoubles(std::string_view& bytes, std::int32_t count, std::vector<double>& values) {
    const std::size_t size = sizeof(double) * static_cast<std::size_t>(count);
    if (count < 0 || bytes.size() < size) {
        return false;
    }
    if (count == 0) {
        return true;
    }
    const std::size_t old = values.size();
    values.resize(old + static_cast<std::size_t>(count));
    std::memcpy(values.data() + old, bytes.data(), size);
    bytes.remove_prefix(size);
    return true;
}

}  // namespace

bool CShapeSpillFormat::Prepare(const engine::SourceInfo& source, std::string& reason) {
    m_source = source;
    return m_native.Prepare(source, reason);
}

std::unique_ptr<engine::IRecordFormatter> CShapeSpillFormat::NewFormatter() {
    return std::make_unique<CSpillFormatter>(m_native);
}

CSpillSink::~CSpillSink() {
    if (m_pSpill != nullptr) {
        std::fclose(m_pSpill);
    }
}

bool CSpillSink::Open(const std::string& path) {
    if (m_pOutput != nullptr && !m_pOutput->Open(path)) {
        m_nError = m_pOutput->GetError();
        return false;
    }
    // Unnamed, so that nothing is left of it whatever ends the program; beside the output,
    // where there is room for the archive, else in the system's temporary folder.
    m_pSpill = io::OpenScratchStream(path);
    if (m_pSpill == nullptr) {
        m_nError = errno;
        if (m_pOutput != nullptr) {
            m_pOutput->Abandon();
        }
        return false;
    }
    return true;
}

bool CSpillSink::Write(const engine::EncodedChunk& chunk) {
    const std::string_view bytes = chunk.bytes.View();
    if (m_pSpill != nullptr && bytes.empty()) {
        return true;
    }
    if (m_pSpill == nullptr ||
        std::fwrite(bytes.data(), 1, bytes.size(), m_pSpill) != bytes.size()) {
        m_nError = errno;
        return false;
    }
    return true;
}

bool CSpillSink::Commit() {
    if (m_pSpill == nullptr || std::fflush(m_pSpill) != 0) {
        m_nError = errno;
        return false;
    }
    return true;
}

void CSpillSink::Abandon() {
    if (m_pSpill != nullptr) {
        std::fclose(m_pSpill);
        m_pSpill = nullptr;
    }
    if (m_pOutput != nullptr) {
        m_pOutput->Abandon();
    }
}

int CSpillSink::Descriptor() const {
    return m_pSpill != nullptr ? fileno(m_pSpill) : -1;
}

std::unique_ptr<engine::IOutputSink> CSpillSinkFactory::NewSink() {
    // The engine owns what it is given; a proxy lets this factory keep the real sink.
    class CProxy final : public engine::IOutputSink {
    public:
        explicit CProxy(CSpillSink& sink) : m_sink(sink) {}
        bool Open(const std::string& path) override { return m_sink.Open(path); }
        bool Write(const engine::EncodedChunk& chunk) override { return m_sink.Write(chunk); }
        bool Commit() override { return m_sink.Commit(); }
        void Abandon() override { m_sink.Abandon(); }
        int ErrorNumber() const override { return m_sink.ErrorNumber(); }

    private:
        CSpillSink& m_sink;
    };
    m_owned.push_back(std::make_unique<CSpillSink>(m_pOutput));
    m_pSink = m_owned.back().get();
    return std::make_unique<CProxy>(*m_pSink);
}

fullkml::ShapeArrays SpilledShape::Arrays() const {
    fullkml::ShapeArrays arrays = ViewOfVertices(shapeType, partStarts, x, y, z);
    arrays.outlineFrom = outlineFrom;
    return arrays;
}

void AppendSpillRecord(const SpilledShape& shape, std::string_view head,
                       const fullkml::ShapeArrays& geometry, std::int32_t level,
                       std::uint32_t column, std::uint32_t row, std::string& out) {
    const auto value = [&out](auto v) { out.append(reinterpret_cast<const char*>(&v), sizeof v); };
    const auto doubles = [&out](const double* values, int from, int count) {
        out.append(reinterpret_cast<const char*>(values + from),
                   sizeof(double) * static_cast<std::size_t>(count));
    };
    value(kTagRecord);
    value(shape.index);
    value(shape.shapeType);
    value(static_cast<std::uint32_t>(head.size()));
    out.append(head);
    if (shape.extruded) {
        value(kTagHeight);
        value(shape.height);
    }
    value(kTagCell);
    value(level);
    value(column);
    value(row);
    // Points and multipoints as one pseudo-part, as the engine hands them over.
    const int parts = std::max(geometry.partCount, 1);
    for (int part = 0; part < parts; ++part) {
        if (part == geometry.outlineFrom) {
            value(kTagOutline);
        }
        const int start = geometry.partCount > 0 ? geometry.partStarts[part] : 0;
        const int end =
            part + 1 < geometry.partCount ? geometry.partStarts[part + 1] : geometry.vertexCount;
        value(kTagPart);
        value(geometry.z != nullptr ? kTagVerticesZ : kTagVertices);
        value(static_cast<std::int32_t>(end - start));
        doubles(geometry.x, start, end - start);
        doubles(geometry.y, start, end - start);
        if (geometry.z != nullptr) {
            doubles(geometry.z, start, end - start);
        }
    }
    if (geometry.outlineFrom >= geometry.partCount) {
        value(kTagOutline);
    }
    value(kTagEnd);
}

bool ParseSpilledShape(std::string_view bytes, SpilledShape& shape) {
    shape.partStarts.clear();
    shape.x.clear();
    shape.y.clear();
    shape.z.clear();
    shape.extruded = false;
    shape.height = 0;
    shape.outlineFrom = -1;
    shape.cutLevel = -1;
    char tag = 0;
    std::uint32_t headLength = 0;
    if (!ReadValue(bytes, tag) || tag != kTagRecord || !ReadValue(bytes, shape.index) ||
        !ReadValue(bytes, shape.shapeType) || !ReadValue(bytes, headLength) ||
        bytes.size() < headLength) {
        return false;
    }
    shape.head = bytes.substr(0, headLength);
    bytes.remove_prefix(headLength);
    // Points and multipoints come as one pseudo-part, which the geometry does not count.
    const bool parts = !shp::HasPartlessVertices(shape.shapeType);
    while (ReadValue(bytes, tag)) {
        std::int32_t count = 0;
        switch (tag) {
            case kTagHeight:
                if (!ReadValue(bytes, shape.height)) {
                    return false;
                }
                shape.extruded = true;
                break;
            case kTagCell:
                if (!ReadValue(bytes, shape.cutLevel) || !ReadValue(bytes, shape.cutColumn) ||
                    !ReadValue(bytes, shape.cutRow)) {
                    return false;
                }
                break;
            case kTagOutline:
                shape.outlineFrom = static_cast<int>(shape.partStarts.size());
                break;
            case kTagPart:
                if (parts) {
                    shape.partStarts.push_back(static_cast<int>(shape.x.size()));
                }
                break;
            case kTagVertices:
            case kTagVerticesZ:
                if (!ReadValue(bytes, count) || !ReadDoubles(bytes, count, shape.x) ||
                    !ReadDoubles(bytes, count, shape.y) ||
                    (tag == kTagVerticesZ && !ReadDoubles(bytes, count, shape.z))) {
                    return false;
                }
                break;
            case kTagEnd:
                return bytes.empty();
            default:
                return false;
        }
    }
    return false;
}

}  // namespace regions
