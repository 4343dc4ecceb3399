/*
 * Finds the table fields that options name and words the usage error when one is not there.
 * TableToCheck decides whether an input can be checked at all, and LookUpField searches its table,
 * leaving it to MissingFieldReason to say what the user could have meant.
 */
#include "cli/FieldCheck.h"

#include "io/Companions.h"
#include "io/PathHelpers.h"

namespace cli {

namespace {

std::string Joined(const std::vector<std::string>& names) {
    std::string list;
    for (const std::string& name : names) {
        list += (list.empty() ? "" : ", ") + name;
    }
    return list;
}

// Why table has no field of the name wanted, in the words of the usage errors.
std::string MissingFieldReason(const dbf::TableDescription& table, std::string_view wanted,
                               const std::string& input) {
    const std::vector<std::string> similar = dbf::FieldsIgnoringCase(table, wanted);
    // One near match gets no message of its own and ends in the list of fields; two or more, such
    // as Name and NAME, are listed alone.
    if (similar.size() > 1) {
        return "the table of " + input + " has several fields of that name in other case (" +
               Joined(similar) + "); give one of them exactly";
    }
    if (table.names.empty()) {
        return "the table of " + input + " has no fields";
    }
    return "the table of " + input + " has no such field; its fields are " + Joined(table.names);
}

}  // namespace

const dbf::TableDescription* TableToCheck(ConversionJob& job, const CliOptions& options) {
    // Both tests come before DescribedTable, so a table that is there but cannot be read is not
    // described here.
    if (!io::IsRegularFile(job.input) ||
        !io::UnreadableCompanionReason(io::CompanionPath(job.input, ".dbf")).empty()) {
        return nullptr;
    }
    return &DescribedTable(job, options);
}

std::string NoTableReason(std::string_view what, const std::string& input) {
    return "option " + std::string(what) + ": " + input + " has no table (.dbf)";
}

FieldLookup LookUpField(const dbf::TableDescription& table, std::string_view option,
                        const std::string& name, const std::string& input) {
    FieldLookup found;
    found.index = dbf::FindField(table, name);
    // Callers test for a negative index before they use it as a subscript.
    if (found.index < 0) {
        found.error = "option " + std::string(option) + " " + name + ": " +
                      MissingFieldReason(table, name, input);
    }
    return found;
}

}  // namespace cli
