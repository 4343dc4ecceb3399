#pragma once
// Every value of one table field, read in one pass over the rows: the distinct texts with
// their counts, and each row's text and number, for the classes and folders made from it.

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "fullkml/DbfRow.h"

struct FieldColumn {
    static constexpr std::uint32_t kNull = std::numeric_limits<std::uint32_t>::max();

    // The distinct values that are not empty, as stored (logicals as "true" and "false"),
    // in the order first seen, and how many rows hold each.
    std::vector<std::string> keys;
    std::vector<std::uint32_t> counts;
    std::vector<std::uint32_t> keyOfRow;  // kNull for an empty value or a deleted row
    // The value as a number; NaN when it is empty or no number.
    std::vector<double> numberOfRow;
    std::uint32_t nullRows = 0;
    // Rows whose records the document leaves out (keyOfRow kNull, numberOfRow NaN).
    std::uint32_t leftOutRows = 0;
};

// Reads the fields of every row of the table at dbfPath in one pass, into one column each.
// False when the table cannot be read.
// keepsRow, when given, tells the rows whose records are written: the others count as the
// rows the table marks deleted do.
bool ReadFieldColumns(const std::string& dbfPath, const std::vector<DbfFieldInfo>& fields,
                      std::vector<FieldColumn>& columns,
                      const std::function<bool(std::string_view)>& keepsRow = {});

// True for fields whose values are whole numbers as dBASE stores them (N or F, no decimals).
bool IsWholeNumberField(const DbfFieldInfo& field);
// True for fields whose values are numbers.
bool IsNumberField(const DbfFieldInfo& field);
