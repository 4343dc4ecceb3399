#pragma once
// What a full document needs to know of a shapefile's table before its first record: the
// fields, their names as UTF-8, and the code page of the text with the reason for it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dbf/DbfRow.h"
#include "encoding/CodePageChoice.h"

namespace dbf {

struct TableDescription {
    bool present = false;  // false: no table, or one that cannot be read
    std::vector<DbfFieldInfo> fields;
    std::vector<std::string> names;  // the field names decoded, in field order
    encoding::CodePageChoice codePage;
};

// Reads the table at dbfPath (empty: none) and decides the code page of its text, from
// encoding (--encoding), the .cpg file at cpgPath, the language-driver byte or, when none of
// them tells, the text of every value (read row by row, stopping once the guess is certain).
TableDescription DescribeTable(const std::string& dbfPath, const std::string& cpgPath,
                               const std::optional<std::string>& encoding);

// The field named wanted: the exact name, else the one name equal to it ignoring ASCII case.
// -1 when there is none.
int FindField(const TableDescription& table, std::string_view wanted);

// The names equal to wanted ignoring ASCII case, in field order: more than one, and none of
// them exact, is why FindField finds none.
std::vector<std::string> FieldsIgnoringCase(const TableDescription& table, std::string_view wanted);

}  // namespace dbf
