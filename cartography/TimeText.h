#pragma once
// Dates and times of table values as KML's time elements take them (xsd:dateTime, date,
// gYearMonth or gYear): dBASE dates and ISO 8601 text.

#include <optional>
#include <string>
#include <string_view>

#include "dbf/DbfRow.h"

namespace cartography {

// The value of field in a raw row as a KML time: "YYYYMMDD" of a date field becomes
// "YYYY-MM-DD"; text in one of ISO 8601's forms "YYYY", "YYYY-MM", "YYYY-MM-DD" or
// "YYYY-MM-DDThh:mm[:ss[.s...]][Z|+hh:mm|-hh:mm]" (a space for the T too) is taken as it is.
// Nothing for an empty value or any other text, or for a date that does not exist.
std::optional<std::string> KmlTimeOf(std::string_view row, const dbf::DbfFieldInfo& field);

// The same for a text on its own.
std::optional<std::string> KmlTimeOfText(std::string_view text, bool dbaseDate);

}  // namespace cartography
