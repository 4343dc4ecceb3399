#include "fullkml/FullKmlFormat.h"

#include <shapefil.h>

#include <algorithm>
#include <utility>

#include "fullkml/CoordinateText.h"
#include "fullkml/FullRecordFormatter.h"
#include "fullkml/GeometryKml.h"
#include "io/Companions.h"
#include "io/PathHelpers.h"
#include "shp/ShapeTypes.h"

namespace fullkml {

namespace {

constexpr std::size_t kKeptVertices = 65536;
constexpr std::size_t kKeptTextBytes = std::size_t{1} << 20;
// Room for a polygon's text reserved ahead: a coordinate line of three 17-digit numbers, up
// to a size any machine grants as untouched memory; a larger text grows from there.
constexpr std::size_t kTextBytesPerVertex = 64;
constexpr std::size_t kMaxReservedTextBytes = std::size_t{256} << 20;

// Streams points, multipoints and lines as their vertices come; gathers the rings of a
// polygon, whose grouping needs them all, and writes it at the end of the record.
class CFullKmlFormatter final : public engine::IRecordFormatter {
public:
    CFullKmlFormatter(CFullKmlFormat& format, const CFullDocument& document)
        : m_format(format), m_document(document), m_records(document) {}
    ~CFullKmlFormatter() override { m_format.MergeNotes(m_records.Notes(), m_nDeleted); }

    void Header(engine::CByteBuffer& out) override { out.Append(m_document.Header()); }
    void Footer(engine::CByteBuffer& out) override {
        if (const IPlacemarkStyling* styling = m_document.Options().styling.get()) {
            styling->AppendFooterMark(m_text);
            Flush(out);
        }
        out.Append(m_document.Footer());
    }

    void BeginRecord(const engine::RecordView& record, engine::CByteBuffer& out) override {
        // GIS software leaves out the records of rows the table marks deleted; so does this.
        m_bDeleted = dbf::IsDeletedRow(record.dbfRow);
        if (m_bDeleted) {
            ++m_nDeleted;
            return;
        }
        m_nShapeType = record.shapeType;
        m_nPartCount = record.partCount;
        m_bPolygon = shp::FamilyOf(record.shapeType) == shp::ShapeFamily::Polygon;
        m_bMultiOpen = false;
        m_starts.clear();
        m_x.clear();
        m_y.clear();
        m_z.clear();
        m_height = {};
        if (const IPlacemarkStyling* styling = m_document.Options().styling.get()) {
            m_height = styling->HeightOf(record.dbfRow, true);
        }
        m_records.AppendPlacemarkHead(record.index, record.dbfRow, m_text);
        if (!m_bPolygon) {
            Flush(out);
            return;
        }
        // Exactly the record's vertices: growing by doubling would hold up to twice that. The
        // text stays here until the record ends, so that a large polygon, alone in its chunk,
        // hands its text to the chunk whole instead of as a copy.
        const auto vertices = static_cast<std::size_t>(std::max(record.vertexCount, 0));
        m_x.reserve(vertices);
        m_y.reserve(vertices);
        if (vertices > kKeptVertices) {
            // Mapped memory: pages the text does not reach are never touched.
            m_text.reserve(m_text.size() +
                           std::min(kTextBytesPerVertex * vertices, kMaxReservedTextBytes));
        }
    }

    // A later piece of a large line or multipoint record: the part it continues has vertices,
    // and a MultiGeometry is open wherever the record has one.
    void ResumeRecord(const engine::RecordView& record) override {
        m_bDeleted = dbf::IsDeletedRow(record.dbfRow);
        const IPlacemarkStyling* styling = m_document.Options().styling.get();
        if (!m_bDeleted && styling != nullptr) {
            styling->AppendRecordMark(record.index, m_text);
            m_height = styling->HeightOf(record.dbfRow, false);
        }
        m_nShapeType = record.shapeType;
        m_nPartCount = record.partCount;
        m_bPolygon = shp::FamilyOf(record.shapeType) == shp::ShapeFamily::Polygon;
        m_bPartHasVertices = true;
        m_bMultiOpen = IsMultipoint() || m_nPartCount > 1;
    }

    void BeginPart(const engine::RecordView& /*record*/, const engine::PartView& part,
                   engine::CByteBuffer& out) override {
        if (m_bDeleted) {
            return;
        }
        m_bPartHasVertices = part.vertexCount > 0;
        if (m_bPolygon) {
            m_starts.push_back(static_cast<int>(m_x.size()));
            return;
        }
        if (!m_bPartHasVertices) {
            return;
        }
        const bool multipoint = part.index == engine::kNoPart && IsMultipoint();
        if ((multipoint || m_nPartCount > 1) && !m_bMultiOpen) {
            m_text.append(kMultiGeometryHead);
            m_bMultiOpen = true;
        }
        if (part.index != engine::kNoPart) {
            AppendLineHead(m_records.WritesAltitude(m_nShapeType), m_text, m_height.extruded);
        }
        Flush(out);
    }

    void Vertices(const engine::VertexBatch& batch, engine::CByteBuffer& out) override {
        if (m_bDeleted) {
            return;
        }
        const double* z = m_height.extruded ? Heights(batch.count)
                                            : m_records.AltitudesFor(m_nShapeType, batch.z);
        if (m_bPolygon) {
            m_x.insert(m_x.end(), batch.x, batch.x + batch.count);
            m_y.insert(m_y.end(), batch.y, batch.y + batch.count);
            if (z != nullptr) {
                m_z.insert(m_z.end(), z, z + batch.count);
            }
            return;
        }
        if (IsLine()) {
            AppendCoordinateLines(Coordinates(), batch.x, batch.y, z, 0, batch.count, false,
                                  m_text);
        } else {
            // A point record has one vertex; a multipoint one Point per vertex.
            for (std::int32_t i = 0; i < batch.count; ++i) {
                if (IsMultipoint() || batch.first + i == 0) {
                    AppendPointKml(Coordinates(), batch.x[i], batch.y[i],
                                   z != nullptr ? z + i : nullptr, m_text, m_height.extruded);
                }
            }
        }
        Flush(out);
    }

    void EndPart(engine::CByteBuffer& out) override {
        if (!m_bDeleted && !m_bPolygon && IsLine() && m_bPartHasVertices) {
            AppendLineTail(m_text);
            Flush(out);
        }
    }

    void EndRecord(engine::CByteBuffer& out) override {
        if (m_bDeleted) {
            return;
        }
        if (m_bPolygon) {
            ShapeArrays shape;
            shape.shapeType = m_nShapeType;
            shape.partStarts = m_starts.data();
            shape.partCount = static_cast<int>(m_starts.size());
            shape.x = m_x.data();
            shape.y = m_y.data();
            shape.z = m_z.size() == m_x.size() && !m_z.empty() ? m_z.data() : nullptr;
            shape.vertexCount = static_cast<int>(m_x.size());
            shape.extruded = m_height.extruded && shape.z != nullptr;
            AppendGeometryKml(shape, Coordinates(), m_text);
            ReleaseLargeVertices();
        }
        if (m_bMultiOpen) {
            m_text.append(kMultiGeometryTail);
        }
        CFullRecordFormatter::AppendPlacemarkTail(m_text);
        out.AppendTaking(m_text);
        if (m_text.capacity() > kKeptTextBytes) {
            std::string().swap(m_text);
        }
    }

private:
    CoordinateFormat Coordinates() const { return m_document.Options().coordinates; }
    bool IsLine() const { return shp::FamilyOf(m_nShapeType) == shp::ShapeFamily::Line; }
    bool IsMultipoint() const {
        return shp::FamilyOf(m_nShapeType) == shp::ShapeFamily::MultiPoint;
    }
    // count copies of the record's height, for its vertices.
    const double* Heights(std::int32_t count) {
        m_heights.assign(static_cast<std::size_t>(count), m_height.height);
        return m_heights.data();
    }
    // A large polygon's arrays are not kept for the records after it (nor in every worker).
    void ReleaseLargeVertices() {
        if (m_x.capacity() > kKeptVertices) {
            std::vector<double>().swap(m_x);
            std::vector<double>().swap(m_y);
            std::vector<double>().swap(m_z);
            std::vector<int>().swap(m_starts);
        }
    }
    void Flush(engine::CByteBuffer& out) {
        out.Append(m_text);
        m_text.clear();
    }

    CFullKmlFormat& m_format;
    const CFullDocument& m_document;
    CFullRecordFormatter m_records;
    std::string m_text;
    int m_nShapeType = 0;
    int m_nPartCount = 0;
    bool m_bPolygon = false;
    bool m_bMultiOpen = false;
    bool m_bPartHasVertices = false;
    bool m_bDeleted = false;  // the record's row is marked deleted: nothing of it is written
    std::uint64_t m_nDeleted = 0;
    std::vector<int> m_starts;
    std::vector<double> m_x;
    std::vector<double> m_y;
    std::vector<double> m_z;
    PlacemarkHeight m_height;
    std::vector<double> m_heights;
};

}  // namespace

namespace {

// The options of the document of settings over table, but its styling; false, with reason,
// when the table lacks a field they name.
bool DocumentOptionsFor(const FullKmlSettings& settings, const dbf::TableDescription& table,
                        FullDocumentOptions& options, std::string& reason) {
    options.attributes = settings.attributes;
    options.altitude = settings.altitude;
    options.coordinates = settings.coordinates;
    options.style = settings.style;
    options.schemaId = settings.schemaId;
    options.folderPart = settings.folderPart;
    if (!settings.nameField.empty()) {
        options.nameField = dbf::FindField(table, settings.nameField);
        if (options.nameField < 0) {
            reason = "the table has no field " + settings.nameField;
            return false;
        }
    } else if (settings.nameFromNameField) {
        options.nameField = dbf::FindField(table, "name");
    }
    for (const std::string& name : settings.fields) {
        const int field = dbf::FindField(table, name);
        if (field < 0) {
            reason = "the table has no field " + name;
            return false;
        }
        options.shownFields.push_back(field);
    }
    return true;
}

}  // namespace

std::string SchemaBlockFor(const FullKmlSettings& settings, const dbf::TableDescription& table,
                           const std::string& shpPath) {
    FullDocumentOptions options;
    std::string reason;
    if (!table.present || !DocumentOptionsFor(settings, table, options, reason)) {
        return {};
    }
    const CFullDocument document(DocumentNameForPath(shpPath), table.fields,
                                 table.codePage.codePage, std::move(options));
    return document.SchemaBlock();
}

CFullKmlFormat::CFullKmlFormat(FullKmlSettings settings) : m_settings(std::move(settings)) {}

CFullKmlFormat::~CFullKmlFormat() = default;

engine::FormatNeeds CFullKmlFormat::Needs() const {
    engine::FormatNeeds needs;
    // The rows' deletion flags are read even when nothing else of the table is.
    needs.dbfRows = true;
    needs.zValues = m_settings.altitude;
    needs.partlessVertices = true;
    needs.everyShapeType = true;
    needs.indexWithoutShx = true;
    needs.wholePolygons = true;
    needs.ownFamilyRecords = true;
    needs.recordOrder = m_settings.styling != nullptr;
    return needs;
}

bool CFullKmlFormat::Prepare(const engine::SourceInfo& source, std::string& reason) {
    if (UsesTable()) {
        // A table that is there but refused is no missing table: the document would lack
        // what the user asked for.
        for (const char* extension : {".dbf", ".cpg"}) {
            reason = io::UnreadableCompanionReason(io::CompanionPath(source.shpPath, extension));
            if (!reason.empty()) {
                return false;
            }
        }
    }
    // A document of geometry alone reads nothing of the table, not even to guess its code page.
    if (m_described && UsesTable()) {
        m_table = std::move(*m_described);
    } else {
        m_table = UsesTable() ? dbf::DescribeTable(source.dbfPath,
                                                   io::CompanionPath(source.shpPath, ".cpg"),
                                                   m_settings.encoding)
                              : dbf::DescribeTable({}, {}, m_settings.encoding);
    }
    // A .dbf that opens but that shapelib does not take as a table is blamed by its name.
    m_strUnreadTable = UsesTable() && !m_table.present && !source.dbfPath.empty()
                           ? io::GetFileName(source.dbfPath)
                           : std::string();
    FullDocumentOptions options;
    if (!DocumentOptionsFor(m_settings, m_table, options, reason)) {
        return false;
    }
    if (m_settings.styling != nullptr) {
        m_pStyling = m_settings.styling->Prepare(source, m_table, m_settings.target, reason);
        if (m_pStyling == nullptr) {
            return false;
        }
        options.styling = m_pStyling;
    }
    m_pDocument =
        std::make_unique<CFullDocument>(DocumentNameForPath(source.shpPath), m_table.fields,
                                        m_table.codePage.codePage, std::move(options));
    m_notes.Merge(m_pDocument->HeaderNotes());
    return true;
}

void CFullKmlFormat::UseTable(dbf::TableDescription table) {
    m_described = std::move(table);
}

bool CFullKmlFormat::UsesRows() const {
    return m_settings.attributes || !m_settings.nameField.empty() || m_settings.nameFromNameField ||
           (m_settings.styling != nullptr && m_settings.styling->NeedsRows());
}

bool CFullKmlFormat::UsesTable() const {
    return UsesRows() || m_settings.styling != nullptr;
}

std::vector<std::int32_t> CFullKmlFormat::RecordOrder() {
    return m_settings.styling != nullptr ? m_settings.styling->RecordOrder()
                                         : std::vector<std::int32_t>();
}

std::unique_ptr<engine::IRecordFormatter> CFullKmlFormat::NewFormatter() {
    return std::make_unique<CFullKmlFormatter>(*this, *m_pDocument);
}

void CFullKmlFormat::MergeNotes(const TextNotes& notes, std::uint64_t deletedRecords) {
    const std::lock_guard<std::mutex> lock(m_notesLock);
    m_notes.Merge(notes);
    m_nDeletedRecords += deletedRecords;
}

void CFullKmlFormat::AddNotes(std::vector<std::string>& notes) const {
    const std::lock_guard<std::mutex> lock(m_notesLock);
    if (m_settings.verbose && m_table.present) {
        notes.push_back(m_table.codePage.reason);
    }
    if (m_settings.attributes && !m_strUnreadTable.empty()) {
        notes.push_back(m_strUnreadTable +
                        " is not a dBASE table that can be read: the placemarks have no "
                        "attributes");
    } else if (m_settings.attributes && !m_table.present) {
        notes.push_back("no table (.dbf) beside the shapefile: the placemarks have no attributes");
    }
    if (m_pStyling != nullptr) {
        m_pStyling->AddNotes(notes);
    }
    if (m_nDeletedRecords > 0) {
        notes.push_back(DeletedRecordsNote(m_nDeletedRecords));
    }
    if (m_notes.undecodable) {
        notes.push_back("table text that is not valid " + m_table.codePage.codePage +
                        " is written with U+FFFD in its place");
    }
    if (m_notes.forbiddenDropped) {
        notes.push_back("characters XML 1.0 does not allow were left out of the table's text");
    }
}

std::string DeletedRecordsNote(std::uint64_t records) {
    return records == 1 ? "1 record whose row the table (.dbf) marks deleted was left out"
                        : std::to_string(records) +
                              " records whose rows the table (.dbf) marks deleted were left out";
}

}  // namespace fullkml
