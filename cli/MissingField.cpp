#include "cli/MissingField.h"

#include <vector>

namespace cli {

namespace {

std::string Joined(const std::vector<std::string>& names) {
    std::string list;
    for (const std::string& name : names) {
        list += (list.empty() ? "" : ", ") + name;
    }
    return list;
}

}  // namespace

std::string MissingFieldReason(const fullkml::TableDescription& table, std::string_view wanted,
                               const std::string& input) {
    const std::vector<std::string> similar = fullkml::FieldsIgnoringCase(table, wanted);
    if (similar.size() > 1) {
        return "the table of " + input + " has several fields of that name in other case (" +
               Joined(similar) + "); give one of them exactly";
    }
    if (table.names.empty()) {
        return "the table of " + input + " has no fields";
    }
    return "the table of " + input + " has no such field; its fields are " + Joined(table.names);
}

}  // namespace cli
