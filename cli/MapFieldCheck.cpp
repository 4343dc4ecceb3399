#include "cli/MapFieldCheck.h"

#include <utility>

#include "cli/FieldCheck.h"
#include "dbf/FieldValues.h"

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
std::string Holding(const dbf::DbfFieldInfo& field) {
    switch (field.nativeType) {
        case 'D':
            return "dates";
        case 'L':
            return "logical values";
        default:
            return dbf::IsNumberField(field) ? "numbers" : "text";
    }
}

std::string CheckField(const dbf::TableDescription& table, const std::string& input,
                       const NamedField& named) {
    const FieldLookup found = LookUpField(table, named.option, *named.name, input);
    if (found.index < 0) {
        return found.error;
    }
    const dbf::DbfFieldInfo& field = table.fields[static_cast<std::size_t>(found.index)];
    const std::string prefix = "option " + std::string(named.option) + " " + *named.name + ": ";
    if (named.use == FieldUse::Number && !dbf::IsNumberField(field)) {
        return prefix + "the field holds no numbers but " + Holding(field);
    }
    if (named.use == FieldUse::Ranges && !dbf::IsNumberField(field)) {
        return "options --classes and --breaks make ranges of numbers, and --color-by " +
               *named.name + " holds " + Holding(field);
    }
    if (named.use == FieldUse::Time && field.nativeType != 'D' && field.nativeType != 'C') {
        return prefix + "the field holds neither dates nor text";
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
    const NamedField& first = fields.front();
    return RefuseFields(
        jobs, options, std::string(first.option) + " " + *first.name,
        [&](ConversionJob&, const dbf::TableDescription& table, const std::string& input) {
            for (const NamedField& named : fields) {
                if (std::string error = CheckField(table, input, named); !error.empty()) {
                    return error;
                }
            }
            return std::string();
        });
}

}  // namespace cli
