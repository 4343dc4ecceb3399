#pragma once
// Every value of one table field, read in one pass over the rows: the distinct texts with
// their counts, and each row's text and number, for the classes and folders made from it.

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dbf/DbfRow.h"

namespace cartography {

struct FieldColumn {
    static constexpr std::uint32_t kNull = std::numeric_limits<std::uint32_t>::max();
    // A row the table marks deleted: its record is left out of the document.
    static constexpr std::uint32_t kDeleted = kNull - 1;

    // The distinct values that are not empty, as stored (logicals as "true" and "false",
    // numbers without the zeros that pad them), in the order first seen, and how many rows
    // hold each.
    std::vector<std::string> keys;
    std::vector<std::uint32_t> counts;
    // kNull for an empty value (in a number field: any text that is no number), kDeleted for
    // a deleted row or one the filter leaves out.
    std::vector<std::uint32_t> keyOfRow;
    // The value as a number; NaN when it is empty or no number, or the row is deleted.
    std::vector<double> numberOfRow;
    std::uint32_t nullRows = 0;  // rows of records with an empty value
    // Rows whose records the document leaves out (keyOfRow kDeleted, numberOfRow NaN).
    std::uint32_t leftOutRows = 0;
};

// Reads the fields of the rows of the table at dbfPath in one pass, into one column each: the
// rows of the first records records only, which are the placemarks the document may hold.
// False when the table cannot be read.
// keepsRow, when given, tells the rows whose records are written: the others count as the
// rows the table marks deleted do.
bool ReadFieldColumns(const std::string& dbfPath, const std::vector<dbf::DbfFieldInfo>& fields,
                      std::int32_t records, std::vector<FieldColumn>& columns,
                      const std::function<bool(std::string_view)>& keepsRow = {});

}  // namespace cartography
