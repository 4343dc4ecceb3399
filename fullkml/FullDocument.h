#pragma once
// The full-fidelity KML document: one placemark per record with its native geometry, its
// name from a table field and its attributes as schema data, under one style.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dbf/DbfRow.h"
#include "fullkml/GeometryKml.h"
#include "fullkml/KmlStyle.h"
#include "fullkml/PlacemarkStyling.h"

namespace fullkml {

struct FullDocumentOptions {
    bool attributes = false;  // a Schema, and ExtendedData on each placemark
    int nameField = -1;       // the field that names placemarks; -1 for none
    // The fields of the Schema and the ExtendedData, in their order; empty for every field.
    std::vector<int> shownFields;
    bool altitude = false;  // Z values as a third coordinate
    CoordinateFormat coordinates;
    KmlStyle style;
    // Styles, time and marks of each placemark in place of the one style; null for none.
    std::shared_ptr<const IPlacemarkStyling> styling;
    // The Schema's id, which each placemark's ExtendedData names.
    std::string schemaId = "attributes";
    // One input of a document of several: its placemarks in a Folder of the document's name,
    // the styles and the Schema left to the document around it (SchemaBlock), since KML takes
    // shared styles and Schemas from the Document only.
    bool folderPart = false;
};

// What text went wrong on the way into the document, for the notes of the report.
struct TextNotes {
    bool undecodable = false;       // a value did not decode and holds U+FFFD
    bool forbiddenDropped = false;  // characters XML 1.0 forbids were left out

    void Merge(const TextNotes& other) {
        undecodable = undecodable || other.undecodable;
        forbiddenDropped = forbiddenDropped || other.forbiddenDropped;
    }
};

// What every worker's formatter shares, built once and read-only afterwards.
class CFullDocument {
public:
    // documentName is UTF-8; fields and codePage describe the table (no fields without one).
    CFullDocument(std::string_view documentName, std::vector<dbf::DbfFieldInfo> fields,
                  std::string codePage, FullDocumentOptions options);

    // Everything before the first placemark: declaration, Document, name, Style, Schema; of a
    // folder part, the Folder and its name.
    const std::string& Header() const { return m_strHeader; }
    std::string_view Footer() const { return m_options.folderPart ? kFolderFooter : kFooter; }
    static constexpr std::string_view kFooter = "</Document>\r\n</kml>\r\n";
    static constexpr std::string_view kFolderFooter = "</Folder>\r\n";
    // The Schema of the attributes with its line end; empty when there is none.
    const std::string& SchemaBlock() const { return m_strSchema; }
    // Notes from the field names and the document name.
    const TextNotes& HeaderNotes() const { return m_headerNotes; }

    const std::vector<dbf::DbfFieldInfo>& Fields() const { return m_fields; }
    // The fields the attributes show, in order: every field, or those the options chose.
    const std::vector<std::size_t>& ShownFields() const { return m_shown; }
    // The field names as they go into SimpleData's name attribute, escaped.
    const std::vector<std::string>& EscapedFieldNames() const { return m_escapedNames; }
    const std::string& CodePage() const { return m_strCodePage; }
    const FullDocumentOptions& Options() const { return m_options; }

private:
    void BuildHeader(std::string_view documentName);
    void AppendSchema(std::string_view name);

    std::vector<dbf::DbfFieldInfo> m_fields;
    std::vector<std::string> m_escapedNames;
    std::vector<std::size_t> m_shown;
    std::string m_strCodePage;
    FullDocumentOptions m_options;
    std::string m_strHeader;
    std::string m_strSchema;
    TextNotes m_headerNotes;
};

// The document's name for an input path: the file name without its extension, as UTF-8.
std::string DocumentNameForPath(const std::string& shpPath);

}  // namespace fullkml
