#pragma once
// The fields of a dBASE table and their texts in a raw row, the bytes DBFReadTuple gives
// (deletion flag first), so that rows can be read one at a time beside the shapes.

#include <shapefil.h>

#include <string>
#include <string_view>
#include <vector>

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

// True when text (as DbfFieldText gives it) is dBASE's empty value for the field's type:
// blank, "*" fill for numbers, "00000000" for dates, "?" for logicals.
bool IsDbfNull(const DbfFieldInfo& field, std::string_view text);
