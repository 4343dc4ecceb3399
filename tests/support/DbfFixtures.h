#pragma once
// dBASE files made with shapelib's own writer, for tests.

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// One column: its dBASE type letter ('C', 'N', 'F', 'L', 'D'), width and decimal count.
struct DbfField {
    std::string name;
    char type;
    int width;
    int decimals;
};

using DbfRow = std::vector<std::string>;

// Writes a .dbf at path with the fields and one record per row. Each text is written as the
// field's type takes it: 'N'/'F'/'D' as a number (integer when the field has no decimals), 'L'
// as its first character, others as text. An empty text writes a null value.
void WriteDbf(const std::string& path, const std::vector<DbfField>& fields,
              const std::vector<DbfRow>& rows);

// Writes a .dbf without fields whose header and data hold recordCount (empty) records.
void WriteFieldlessDbf(const std::string& path, int recordCount);

// Overwrites the record count in the header of the .dbf at path, leaving the data as it is.
void SetDbfRecordCount(const std::string& path, std::uint32_t count);

// Changes the type letter of the field-th field (from 0) of the .dbf at path, leaving the stored
// texts as written: values the typed writer would refuse (text in a number field, a byte that
// is no digit in a date), written as text first.
void SetDbfFieldType(const std::string& path, int field, char type);

// Marks the row (from 0) of the .dbf at path deleted, as shapelib does.
void MarkDbfRowDeleted(const std::string& path, int row);

}  // namespace testsupport
