#pragma once
// The extension point through which a styling of the native document takes part: its shared
// styles in the header, and for each record what goes before its placemark and into its head
// and geometry. Without one the document has its one default style.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dbf/TableDescription.h"
#include "engine/SourceInfo.h"

namespace fullkml {

// Extrusion of a record's geometry: every vertex at height metres above the ground.
struct PlacemarkHeight {
    bool extruded = false;
    double height = 0;
};

// One conversion's styling, built before the first record and read-only afterwards: every
// worker's formatter calls it at once.
class IPlacemarkStyling {
public:
    virtual ~IPlacemarkStyling() = default;

    // The shared styles of the header, in place of the default one.
    virtual void AppendStyles(std::string& out) const = 0;
    // Before the placemark of record, and again where a later piece of a large record resumes.
    virtual void AppendRecordMark(std::int32_t /*record*/, std::string& /*out*/) const {}
    // After the placemark's name: the time element and the styleUrl. row is the record's raw
    // dBASE row (empty when there is none).
    virtual void AppendPlacemarkStyle(std::int32_t record, std::string_view row,
                                      std::string& out) const = 0;
    // Before the document's footer.
    virtual void AppendFooterMark(std::string& /*out*/) const {}
    // The extrusion of the record whose row this is; counted for the notes on the record's
    // first piece only (firstPiece), as a large record comes in several.
    virtual PlacemarkHeight HeightOf(std::string_view /*row*/, bool /*firstPiece*/) const {
        return {};
    }
    // Notes for the report, once every record is written.
    virtual void AddNotes(std::vector<std::string>& /*notes*/) const {}
};

// What the output is, as far as the styling cares.
struct StylingTarget {
    bool archive = false;  // a KMZ archive, which can carry the icon
    // Before the ids of the styles and the names of the icons: distinct for each input of a
    // document of several; empty for a document of its own.
    std::string idPrefix;
};

// Makes the styling of a conversion; one per conversion.
class IPlacemarkStylingFactory {
public:
    virtual ~IPlacemarkStylingFactory() = default;
    // Whether the placemarks need each record's row (time, heights) beside the shape.
    virtual bool NeedsRows() const = 0;
    // Reads what it needs of the table. Null refuses the input, with reason a line for the
    // user.
    virtual std::unique_ptr<IPlacemarkStyling> Prepare(const engine::SourceInfo& source,
                                                       const dbf::TableDescription& table,
                                                       StylingTarget target,
                                                       std::string& reason) = 0;
    // After Prepare: the order in which the styling would have the records reach the
    // formatters (see IDocumentFormat::RecordOrder), asked only when the engine follows it.
    virtual std::vector<std::int32_t> RecordOrder() { return {}; }
};

}  // namespace fullkml
