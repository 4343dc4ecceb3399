#include "cli/MapFieldCheck.h"

#include <utility>

#include "cartography/FieldColumn.h"
#include "cli/ConversionJobs.h"
#include "cli/FirstRefusal.h"
#include "cli/MissingField.h"
#include "fullkml/TableDescription.h"
#include "io/Companions.h"
#include "io/PathHelpers.h"

namespace cli {

namespace {

// Ranges: --color-by with --classes or --breaks, which graduate numbers only.
enum class FieldUse { Any, Number, Time, Ranges };

struct NamedField {
    const char* option;
    const std::string* name;
    FieldUse use;
};

// What a field holds, as the usage errors name it.
std::string Holding(const fullkml::DbfFieldInfo& field) {
    switch (field.nativeType) {
        case 'D':
            return "dates";
        case 'L':
            return "logical values";
        default:
            return cartography::IsNumberField(field) ? "numbers" : "text";
    }
}

std::string CheckField(const fullkml::TableDescription& table, const std::string& input,
                       const NamedField& named) {
    const std::string prefix = "option " + std::string(named.option) + " " + *named.name + ": ";
    const int index = fullkml::FindField(table, *named.name);
    if (index < 0) {
        return prefix + MissingFieldReason(table, *named.name, input);
    }
    const fullkml::DbfFieldInfo& field = table.fields[static_cast<std::size_t>(index)];
    if (named.use == FieldUse::Number && !cartography::IsNumberField(field)) {
        return prefix + "the field holds no numbers but " + Holding(field);
    }
    if (named.use == FieldUse::Ranges && !cartography::IsNumberField(field)) {
        return "options --classes and --breaks make ranges of numbers, and --color-by " +
               *named.name + " holds " + Holding(field);
    }
    if (named.use == FieldUse::Time && field.nativeType != 'D' && field.nativeType != 'C') {
        return prefix + "the field holds neither dates nor text";
    }
    return {};
}

std::string CheckInput(ConversionJob& job, const std::vector<NamedField>& fields,
                       const CliOptions& options) {
    if (!io::IsRegularFile(job.input)) {
        return {};
    }
    const std::string name = io::GetFileName(job.input);
    const fullkml::TableDescription& table = DescribedTable(job, options);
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

std::string RefuseMapFields(std::vector<ConversionJob>& jobs, const CliOptions& options) {
    if (!options.map) {
        return {};
    }
    const cartography::CartographySettings& map = *options.map;
    std::vector<NamedField> fields;
    const FieldUse colorUse = map.graduate ? FieldUse::Ranges : FieldUse::Any;
    for (NamedField named : {NamedField{"--color-by", &map.colorBy, colorUse},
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
    return FirstRefusal(jobs, [&](ConversionJob& job) { return CheckInput(job, fields, options); });
}

}  // namespace cli
