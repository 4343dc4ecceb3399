#include "cli/NameFieldCheck.h"

#include "cli/ConversionJobs.h"
#include "fullkml/TableDescription.h"
#include "spatial/Companions.h"
#include "spatial/PathHelpers.h"

namespace cli {

namespace {

std::string Joined(const std::vector<std::string>& names) {
    std::string list;
    for (const std::string& name : names) {
        list += (list.empty() ? "" : ", ") + name;
    }
    return list;
}

std::string CheckInput(const std::string& input, const FullKmlSettings& document) {
    // The conversion itself tells of an input it cannot read, and of a table it cannot read.
    if (!IsRegularFile(input) || !UnreadableCompanionReason(CompanionPath(input, ".dbf")).empty()) {
        return {};
    }
    const std::string name = GetFileName(input);
    const TableDescription table = DescribeTable(ExistingCompanion(input, ".dbf"),
                                                 CompanionPath(input, ".cpg"), document.encoding);
    if (!table.present) {
        return "option --name-field " + document.nameField + ": " + name +
               " has no table to take names from";
    }
    if (FindField(table, document.nameField) >= 0) {
        return {};
    }
    const std::vector<std::string> similar = FieldsIgnoringCase(table, document.nameField);
    if (similar.size() > 1) {
        return "option --name-field " + document.nameField + ": the table of " + name +
               " has several fields of that name in other case (" + Joined(similar) +
               "); give one of them exactly";
    }
    if (table.names.empty()) {
        return "option --name-field " + document.nameField + ": the table of " + name +
               " has no fields";
    }
    return "option --name-field " + document.nameField + ": the table of " + name +
           " has no such field; its fields are " + Joined(table.names);
}

}  // namespace

std::string RefuseNameField(const std::vector<ConversionJob>& jobs, const CliOptions& options) {
    if (!options.nativeGeometry || options.document.nameField.empty()) {
        return {};
    }
    for (const ConversionJob& job : jobs) {
        if (std::string error = CheckInput(job.input, options.document); !error.empty()) {
            return error;
        }
    }
    return {};
}

}  // namespace cli
