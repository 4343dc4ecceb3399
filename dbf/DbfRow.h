#pragma once
// The fields of a dBASE table and their texts in a raw row, the bytes DBFReadTuple gives
// (deletion flag first), so that rows can be read one at a time beside the shapes.

#include <shapefil.h>

#include <string>
#include <string_view>
#include <vector>

namespace dbf {

struct DbfFieldInfo {
    std::string name;   // as stored (the table's code page), trailing blanks removed
    DBFFieldType type;  // as DBFGetFieldInfo reports it
    char nativeType;    // the dBASE type letter
    int offset;         // of the field's bytes in a raw row
    int width;
    int decimals;
};

// The fields of an open table, in order.
std::vector<DbfFieldInfo> ReadDbfFields(DBFHandle hDBF);

// True when row (deletion flag first) is marked deleted.
inline bool IsDeletedRow(std::string_view row) {
    return !row.empty() && row.front() == '*';
}

// The field's text in row as DBFReadStringAttribute gives it: up to the first zero byte, with
// leading and trailing blanks removed. Empty when the row is too short to hold the field.
std::string_view DbfFieldText(std::string_view row, const DbfFieldInfo& field);

// A number field's text without the zeros that pad it to the field's width and decimals
// ("28400000.000000000000000" is "28400000", "0.500" is "0.5", "007" is "7", "-0.0" is "0"):
// the stored digits themselves, never read through a double, so that an identifier of 18
// digits stays whole. Text that is no plain decimal number comes back unchanged. The result
// views text, or scratch where a sign comes before zeros that go.
std::string_view TrimmedNumberText(std::string_view text, std::string& scratch);

// True when text (as DbfFieldText gives it) is dBASE's empty value for the field's type:
// blank, "*" fill for numbers, "00000000" for dates, "?" for logicals.
bool IsDbfNull(const DbfFieldInfo& field, std::string_view text);

}  // namespace dbf
