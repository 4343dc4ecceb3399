#pragma once
// What the texts of a table's fields mean: a logical's truth, a number's value, and which
// fields hold numbers, read one way for the document, the map and the filter alike.

#include <optional>
#include <string_view>

#include "dbf/DbfRow.h"

namespace dbf {

// A logical field's text as dBASE writes it: T, t, Y, y are true, F, f, N, n false (only the
// first letter counts); nothing for any other text, "?" among them.
std::optional<bool> LogicalValue(std::string_view text);

// A value of a number field as a number: its whole text (a + sign allowed) read as a finite
// double; nothing for any other text.
std::optional<double> FieldNumber(std::string_view text);

// True for fields whose values are numbers (N or F).
bool IsNumberField(const DbfFieldInfo& field);
// True for fields whose values are whole numbers as dBASE stores them (N or F, no decimals).
bool IsWholeNumberField(const DbfFieldInfo& field);

}  // namespace dbf
