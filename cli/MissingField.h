#pragma once
// Why a table has no field of a name an option gives, in the words of the usage errors.

#include <string>
#include <string_view>

#include "fullkml/TableDescription.h"

namespace cli {

// "the table of INPUT has no such field; its fields are ...", or names the fields equal to
// wanted but for case, or says the table has none. input: the input's file name.
std::string MissingFieldReason(const fullkml::TableDescription& table, std::string_view wanted,
                               const std::string& input);

}  // namespace cli
