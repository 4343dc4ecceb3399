#pragma once
// Formats the placemarks of a full document, one record at a time. One formatter per
// worker thread: it decodes table text with a converter of its own.

#include <cstdint>
#include <string>
#include <string_view>

#include "encoding/TextDecoder.h"
#include "fullkml/FullDocument.h"

namespace fullkml {

class CFullRecordFormatter {
public:
    // Borrows document, which must outlive the formatter.
    explicit CFullRecordFormatter(const CFullDocument& document);

    // Appends the placemark of one record: its name, style, attributes from row (the raw
    // dBASE row beside the shape; empty when there is none) and geometry. A null shape gives
    // a placemark without geometry.
    void AppendRecord(std::int32_t record, const ShapeArrays& shape, std::string_view row,
                      std::string& out);

    // The same placemark in pieces, for records whose vertices arrive a batch at a time: the
    // head (name, style, attributes), then the geometry, then the tail. record is the
    // record's number in the file.
    void AppendPlacemarkHead(std::int32_t record, std::string_view row, std::string& out);
    static void AppendPlacemarkTail(std::string& out);
    // True when altitudes are written for records of the shape type.
    bool WritesAltitude(int shapeType) const;
    // z when altitudes are written for the shape type; null otherwise.
    const double* AltitudesFor(int shapeType, const double* z) const {
        return WritesAltitude(shapeType) ? z : nullptr;
    }

    const TextNotes& Notes() const { return m_notes; }

private:
    // The field's value in row, decoded to UTF-8 and escaped, into m_strValue; false when the
    // field is empty.
    bool EscapedValue(std::string_view row, std::size_t field);
    void AppendName(std::string_view row, std::string& out);
    void AppendExtendedData(std::string_view row, std::string& out);

    const CFullDocument& m_document;
    encoding::CTextDecoder m_decoder;
    TextNotes m_notes;
    std::string m_strDecoded;
    std::string m_strValue;
    std::string m_strNumber;  // a number field's text where trimming cannot view the row
};

}  // namespace fullkml
