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
        const std::size_t styleEnd =
            m_records.AppendPlacemarkHead(record.index, record.dbfRow, m_strHead);
        CSpillWriter<engine::CByteBuffer> writer(out);
        writer.Record(record.index, record.shapeType,
                      {m_strHead, static_cast<std::uint32_t>(styleEnd)});
        if (const fullkml::IPlacemarkStyling* styling =
                m_native.Document().Options().styling.get()) {
            const fullkml::PlacemarkHeight height = styling->HeightOf(record.dbfRow, true);
            if (height.extruded) {
                writer.Height(height.height);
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
            CSpillWriter<engine::CByteBuffer>(out).Part();
        }
    }
    void Vertices(const engine::VertexBatch& batch, engine::CByteBuffer& out) override {
        if (m_bDeleted) {
            return;
        }
        const double* z = m_records.AltitudesFor(m_nShapeType, batch.z);
        CSpillWriter<engine::CByteBuffer>(out).Vertices(batch.x, batch.y, z, batch.count);
    }
    void EndPart(engine::CByteBuffer&) override {}
    void EndRecord(engine::CByteBuffer& out) override {
        if (!m_bDeleted) {
            CSpillWriter<engine::CByteBuffer>(out).End();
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

// Fills a shape from the record DecodeRecord reads.
class CShapeFiller {
public:
    explicit CShapeFiller(SpilledShape& shape) : m_shape(shape) {}

    void Head(std::int32_t index, std::int32_t shapeType, SpillHead head) {
        m_shape.index = index;
        m_shape.shapeType = shapeType;
        m_shape.head = head.text;
        m_shape.styleEnd = head.styleEnd;
        // Points and multipoints come as one pseudo-part, which the geometry does not count.
        m_bParts = !shp::HasPartlessVertices(shapeType);
    }
    void Height(double height) {
        m_shape.extruded = true;
        m_shape.height = height;
    }
    void Cell(std::int32_t level, std::uint32_t column, std::uint32_t row) {
        m_shape.cutLevel = level;
        m_shape.cutColumn = column;
        m_shape.cutRow = row;
    }
    void Outline() { m_shape.outlineFrom = static_cast<int>(m_shape.partStarts.size()); }
    void Part() {
        if (m_bParts) {
            m_shape.partStarts.push_back(static_cast<int>(m_shape.x.size()));
        }
    }
    void Vertices(const SpilledVertices& batch) {
        Append(batch.x, batch.count, m_shape.x);
        Append(batch.y, batch.count, m_shape.y);
        if (batch.z != nullptr) {
            Append(batch.z, batch.count, m_shape.z);
        }
    }

private:
    static void Append(const char* bytes, std::int32_t count, std::vector<double>& values) {
        if (count == 0) {
            return;
        }
        const std::size_t old = values.size();
        values.resize(old + static_cast<std::size_t>(count));
        std::memcpy(values.data() + old, bytes, sizeof(double) * static_cast<std::size_t>(count));
    }

    SpilledShape& m_shape;
    bool m_bParts = true;
};

}  // namespace

outcome::Status CShapeSpillFormat::Prepare(const engine::SourceInfo& source) {
    m_source = source;
    return m_native.Prepare(source);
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
        m_nError = m_pOutput->Error();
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
    // A chunk holds whole calls of the formatter, so it starts with a tag: a record's, or one
    // of a large record resumed from the chunk before.
    if (bytes.front() == SpillTags::kRecord) {
        m_recordStarts.push_back(m_nWritten);
    }
    m_nWritten += bytes.size();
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
        int Error() const override { return m_sink.Error(); }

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

OwnedHead PieceHead(const SpilledShape& shape) {
    OwnedHead head{std::string(shape.head), shape.styleEnd};
    if (shp::FamilyOf(shape.shapeType) == shp::ShapeFamily::Polygon) {
        head.text.insert(shape.styleEnd, fullkml::kPieceStyleSuffix);
        head.styleEnd += static_cast<std::uint32_t>(fullkml::kPieceStyleSuffix.size());
    }
    return head;
}

void AppendSpillRecord(const SpilledShape& shape, SpillHead head,
                       const fullkml::ShapeArrays& geometry, std::int32_t level,
                       std::uint32_t column, std::uint32_t row, std::string& out) {
    CSpillWriter<std::string> writer(out);
    writer.Record(shape.index, shape.shapeType, head);
    if (shape.extruded) {
        writer.Height(shape.height);
    }
    writer.Cell(level, column, row);
    // Points and multipoints as one pseudo-part, as the engine hands them over.
    const int parts = std::max(geometry.partCount, 1);
    for (int part = 0; part < parts; ++part) {
        if (part == geometry.outlineFrom) {
            writer.Outline();
        }
        const int start = geometry.partCount > 0 ? geometry.partStarts[part] : 0;
        const int end =
            part + 1 < geometry.partCount ? geometry.partStarts[part + 1] : geometry.vertexCount;
        writer.Part();
        writer.Vertices(geometry.x + start, geometry.y + start,
                        geometry.z != nullptr ? geometry.z + start : nullptr, end - start);
    }
    if (geometry.outlineFrom >= geometry.partCount) {
        writer.Outline();
    }
    writer.End();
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
    CRecordBytes source(bytes);
    CShapeFiller filler(shape);
    return DecodeRecord(source, filler) && source.AtEnd();
}

}  // namespace regions
