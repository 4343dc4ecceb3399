#include "cli/MapFieldCheck.h"

#include <utility>

#include "cartography/FieldColumn.h"
#include "cli/ConversionJobs.h"
#include "fullkml/TableDescription.h"
#include "spatial/Companions.h"
#include "spatial/PathHelpers.h"

namespace cli {

namespace {

enum class FieldUse { Any, Number, Time };

struct NamedField {
    const char* option;
    const std::string* name;
    FieldUse use;
};

std::string FieldList(const TableDescription& table) {
    std::string list;
    for (const std::string& name : table.names) {
        list += (list.empty() ? "" : ", ") + name;
    }
    return list;
}

std::string CheckField(const TableDescription& table, const std::string& input,
                       const NamedField& named) {
    const std::string prefix = "option " + std::string(named.option) + " " + *named.name + ": ";
    const int index = FindField(table, *named.name);
    if (index < 0) {
        return table.names.empty() ? prefix + "the table of " + input + " has no fields"
                                   : prefix + "the table of " + input +
                                         " has no such field; its fields are " + FieldList(table);
    }
    const DbfFieldInfo& field = table.fields[static_cast<std::size_t>(index)];
    if (named.use == FieldUse::Number && !IsNumberField(field)) {
        return prefix + "the field holds no numbers but " +
               (field.nativeType == 'D' ? "dates" : "text");
    }
    if (named.use == FieldUse::Time && field.nativeType != 'D' && field.nativeType != 'C') {
        return prefix + "the field holds neither dates nor text";
    }
    return {};
}

std::string CheckInput(const std::string& input, const std::vector<NamedField>& fields,
                       const CliOptions& options) {
    if (!IsRegularFile(input)) {
        return {};
    }
    const std::string name = GetFileName(input);
    const TableDescription table = DescribeTable(
        ExistingCompanion(input, ".dbf"), CompanionPath(input, ".cpg"), options.document.encoding);
    for (const NamedField& named : fields) {
        if (!table.present) {
            return "option " + std::string(named.option) + " " + *named.name + ": " + name +
                   " has no table";
        }
        if (std::string error = CheckField(table, name, named); !error.empty()) {
            return error;
        }
    }
    return {};
}

}  // namespace

std::string RefuseMapFields(const std::vector<ConversionJob>& jobs, const CliOptions& options) {
    if (!options.map) {
        return {};
    }
    const CartographySettings& map = *options.map;
    std::vector<NamedField> fields;
    for (NamedField named : {NamedField{"--color-by", &map.colorBy, FieldUse::Any},
                             NamedField{"--folder-by", &map.folderBy, FieldUse::Any},
                             NamedField{"--height-field", &map.heightField, FieldUse::Number},
                             NamedField{"--time-field", &map.timeField, FieldUse::Time},
                             NamedField{"--time-begin", &map.timeBegin, FieldUse::Time},
                             NamedField{"--time-end", &map.timeEnd, FieldUse::Time}}) {
        if (!named.name->empty()) {
            fields.push_back(named);
        }
    }
    if (fields.empty()) {
        return {};
    }
    for (const ConversionJob& job : jobs) {
        if (std::string error = CheckInput(job.input, fields, options); !error.empty()) {
            return error;
        }
    }
    return {};
}

}  // namespace cli
