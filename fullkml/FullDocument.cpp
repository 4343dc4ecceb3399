#include "fullkml/FullDocument.h"

#include <utility>

#include "encoding/TextDecoder.h"
#include "encoding/Utf8.h"
#include "encoding/XmlText.h"
#include "io/PathHelpers.h"
#include "platform/CodePage.h"

namespace fullkml {

namespace {

std::string_view SchemaType(DBFFieldType type) {
    switch (type) {
        case FTInteger:
            return "int";
        case FTDouble:
            return "double";
        case FTLogical:
            return "bool";
        default:
            return "string";  // text, and dates as their stored YYYYMMDD text
    }
}

}  // namespace

CFullDocument::CFullDocument(std::string_view documentName, std::vector<dbf::DbfFieldInfo> fields,
                             std::string codePage, FullDocumentOptions options)
    : m_fields(std::move(fields)),
      m_strCodePage(std::move(codePage)),
      m_options(std::move(options)) {
    encoding::CTextDecoder decoder(m_strCodePage);
    for (const dbf::DbfFieldInfo& field : m_fields) {
        std::string decoded;
        m_headerNotes.undecodable |= !decoder.Append(field.name, decoded);
        std::string escaped;
        m_headerNotes.forbiddenDropped |= encoding::AppendXmlEscaped(decoded, escaped);
        m_escapedNames.push_back(std::move(escaped));
    }
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        m_shown.push_back(i);
    }
    if (!m_options.shownFields.empty()) {
        m_shown.clear();
        for (const int field : m_options.shownFields) {
            if (field >= 0 && static_cast<std::size_t>(field) < m_fields.size()) {
                m_shown.push_back(static_cast<std::size_t>(field));
            }
        }
    }
    BuildHeader(documentName);
}

void CFullDocument::BuildHeader(std::string_view documentName) {
    std::string name;
    m_headerNotes.forbiddenDropped |= encoding::AppendXmlEscaped(documentName, name);
    std::string& out = m_strHeader;
    if (m_options.folderPart) {
        out.append("<Folder>\r\n<name>").append(name).append("</name>\r\n");
        AppendSchema(name);
        return;
    }
    out.append("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n");
    out.append("<kml xmlns=\"http://www.opengis.net/kml/2.2\">\r\n");
    out.append("<Document>\r\n");
    out.append("<name>").append(name).append("</name>\r\n");
    if (m_options.styling != nullptr) {
        m_options.styling->AppendStyles(out);
    } else {
        AppendStyle(m_options.style, out);
    }
    AppendSchema(name);
    out.append(m_strSchema);
}

// The Schema's id is the program's own, so that no input name can make it an invalid XML
// identifier.
void CFullDocument::AppendSchema(std::string_view name) {
    if (!m_options.attributes || m_shown.empty()) {
        return;
    }
    std::string& out = m_strSchema;
    out.append("<Schema name=\"").append(name).append("\" id=\"").append(m_options.schemaId);
    out.append("\">\r\n");
    for (const std::size_t i : m_shown) {
        out.append("<SimpleField type=\"").append(SchemaType(m_fields[i].type));
        out.append("\" name=\"").append(m_escapedNames[i]).append("\"/>\r\n");
    }
    out.append("</Schema>\r\n");
}

std::string DocumentNameForPath(const std::string& shpPath) {
    std::string stem = io::GetFileStem(shpPath);
    if (encoding::IsValidUtf8(stem)) {
        return stem;
    }
    std::string utf8;
    if (NarrowToUtf8(stem, utf8) && encoding::IsValidUtf8(utf8)) {
        return utf8;
    }
    utf8.clear();
    encoding::AppendRepairedUtf8(stem, utf8);
    return utf8;
}

}  // namespace fullkml
