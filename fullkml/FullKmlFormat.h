#pragma once
// The full-fidelity KML document as a document format of the engine: one placemark per record
// with its native geometry, name and attributes, the table read row by row beside the shapes.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "dbf/TableDescription.h"
#include "engine/RecordFormatter.h"
#include "fullkml/FullDocument.h"

namespace fullkml {

struct FullKmlSettings {
    bool attributes = false;
    // The field that names placemarks, as the user gave it; empty for none.
    std::string nameField;
    // --fields: the fields of the attributes, in this order; empty for every field.
    std::vector<std::string> fields;
    // Without nameField: name placemarks from a field called "name" in any case, if any.
    bool nameFromNameField = false;
    bool altitude = false;
    CoordinateFormat coordinates;         // --precision
    std::optional<std::string> encoding;  // --encoding
    KmlStyle style;
    bool verbose = false;  // a note on the code page chosen and why
    // The styling of the placemarks in place of the one style; null for the default document.
    std::shared_ptr<IPlacemarkStylingFactory> styling;
    StylingTarget target;  // what the output is, for the styling
    // The Schema's id, and whether the document is one input's Folder in a document of several
    // (see FullDocumentOptions).
    std::string schemaId = "attributes";
    bool folderPart = false;
};

class CFullKmlFormat final : public engine::IDocumentFormat {
public:
    explicit CFullKmlFormat(FullKmlSettings settings);
    ~CFullKmlFormat() override;

    engine::FormatNeeds Needs() const override;
    // Takes table as the description of the source's table, made earlier in this run, in place
    // of reading it again in Prepare.
    void UseTable(dbf::TableDescription table);
    // Reads the table's fields and decides its code page (unless UseTable gave them). Refuses
    // a name field the table does not have.
    bool Prepare(const engine::SourceInfo& source, std::string& reason) override;
    // The styling's order of the records, if any.
    std::vector<std::int32_t> RecordOrder() override;
    std::unique_ptr<engine::IRecordFormatter> NewFormatter() override;
    void AddNotes(std::vector<std::string>& notes) const override;

    // Formatters hand in what their text came to, and the records they left out because
    // their rows are marked deleted, when they are destroyed.
    void MergeNotes(const TextNotes& notes, std::uint64_t deletedRecords);
    // The document Prepare built, for formats that place the same placemarks elsewhere.
    const CFullDocument& Document() const { return *m_pDocument; }

private:
    // Attributes, names or a styling: whether the table is read at all.
    bool UsesTable() const;
    // Whether each record's row reaches the formatters.
    bool UsesRows() const;

    FullKmlSettings m_settings;
    dbf::TableDescription m_table;
    // The file name of a .dbf that is there but could not be read as a table, else empty.
    std::string m_strUnreadTable;
    std::optional<dbf::TableDescription> m_described;
    std::unique_ptr<CFullDocument> m_pDocument;
    std::shared_ptr<const IPlacemarkStyling> m_pStyling;
    mutable std::mutex m_notesLock;
    TextNotes m_notes;
    std::uint64_t m_nDeletedRecords = 0;
};

// The Schema that the document of settings over the table of shpPath holds, for a document of
// several inputs to hold in their place; empty when it holds none.
std::string SchemaBlockFor(const FullKmlSettings& settings, const dbf::TableDescription& table,
                           const std::string& shpPath);

// "2 records whose rows the table (.dbf) marks deleted were left out".
std::string DeletedRecordsNote(std::uint64_t records);

}  // namespace fullkml
