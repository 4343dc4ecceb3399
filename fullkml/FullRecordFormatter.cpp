#include "fullkml/FullRecordFormatter.h"

#include "dbf/FieldValues.h"
#include "encoding/XmlText.h"
#include "shp/ShapeTypes.h"

namespace fullkml {

namespace {

// dBASE logicals ("T", "y", ...) as a bool field of the schema takes them: 1 and 0, which
// clients that read booleans as integers take as well.
std::string_view LogicalText(std::string_view text) {
    const std::optional<bool> value = dbf::LogicalValue(text);
    return !value ? text : *value ? "1" : "0";
}

}  // namespace

CFullRecordFormatter::CFullRecordFormatter(const CFullDocument& document)
    : m_document(document), m_decoder(document.CodePage()) {}

bool CFullRecordFormatter::EscapedValue(std::string_view row, std::size_t field) {
    const dbf::DbfFieldInfo& info = m_document.Fields()[field];
    std::string_view text = dbf::DbfFieldText(row, info);
    if (dbf::IsDbfNull(info, text)) {
        return false;
    }
    if (info.type == FTLogical) {
        text = LogicalText(text);
    } else if (dbf::IsNumberField(info)) {
        text = dbf::TrimmedNumberText(text, m_strNumber);
    }
    m_strDecoded.clear();
    m_notes.undecodable |= !m_decoder.Append(text, m_strDecoded);
    m_strValue.clear();
    m_notes.forbiddenDropped |= encoding::AppendXmlEscaped(m_strDecoded, m_strValue);
    return true;
}

void CFullRecordFormatter::AppendName(std::string_view row, std::string& out) {
    const int field = m_document.Options().nameField;
    if (field < 0 || static_cast<std::size_t>(field) >= m_document.Fields().size() ||
        !EscapedValue(row, static_cast<std::size_t>(field))) {
        return;
    }
    out.append("<name>").append(m_strValue).append("</name>\r\n");
}

void CFullRecordFormatter::AppendExtendedData(std::string_view row, std::string& out) {
    if (!m_document.Options().attributes) {
        return;
    }
    bool open = false;
    for (const std::size_t field : m_document.ShownFields()) {
        if (!EscapedValue(row, field)) {
            continue;
        }
        if (!open) {
            out.append("<ExtendedData><SchemaData schemaUrl=\"#");
            out.append(m_document.Options().schemaId).append("\">\r\n");
            open = true;
        }
        out.append("<SimpleData name=\"").append(m_document.EscapedFieldNames()[field]);
        out.append("\">").append(m_strValue).append("</SimpleData>\r\n");
    }
    if (open) {
        out.append("</SchemaData></ExtendedData>\r\n");
    }
}

void CFullRecordFormatter::AppendPlacemarkHead(std::int32_t record, std::string_view row,
                                               std::string& out) {
    const IPlacemarkStyling* styling = m_document.Options().styling.get();
    if (styling != nullptr) {
        styling->AppendRecordMark(record, out);
    }
    out.append("<Placemark>\r\n");
    AppendName(row, out);
    if (styling != nullptr) {
        styling->AppendPlacemarkStyle(record, row, out);
    } else {
        out.append("<styleUrl>").append(kStyleUrl).append("</styleUrl>\r\n");
    }
    AppendExtendedData(row, out);
}

void CFullRecordFormatter::AppendPlacemarkTail(std::string& out) {
    out.append("</Placemark>\r\n");
}

bool CFullRecordFormatter::WritesAltitude(int shapeType) const {
    return m_document.Options().altitude && shp::HasZ(shapeType);
}

void CFullRecordFormatter::AppendRecord(std::int32_t record, const ShapeArrays& shape,
                                        std::string_view row, std::string& out) {
    AppendPlacemarkHead(record, row, out);
    ShapeArrays geometry = shape;
    geometry.z = AltitudesFor(shape.shapeType, shape.z);
    AppendGeometryKml(geometry, m_document.Options().coordinates, out);
    AppendPlacemarkTail(out);
}

}  // namespace fullkml
