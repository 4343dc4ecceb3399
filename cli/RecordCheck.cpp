#include "cli/RecordCheck.h"

#include <algorithm>

#include "cli/FieldCheck.h"

namespace cli {

namespace {

std::string CheckFields(const dbf::TableDescription& table, const std::string& input,
                        const std::vector<std::string>& fields) {
    std::vector<int> found;
    for (const std::string& field : fields) {
        const FieldLookup lookup = LookUpField(table, "--fields", field, input);
        if (lookup.index < 0) {
            return lookup.error;
        }
        if (std::find(found.begin(), found.end(), lookup.index) != found.end()) {
            return "option --fields names the field " +
                   table.names[static_cast<std::size_t>(lookup.index)] + " twice";
        }
        found.push_back(lookup.index);
    }
    return {};
}

std::string CheckInput(ConversionJob& job, const dbf::TableDescription& table,
                       const std::string& input, const CliOptions& options) {
    if (std::string error = CheckFields(table, input, options.document.fields); !error.empty()) {
        return error;
    }
    if (!options.where) {
        return {};
    }
    std::string error;
    job.filter = filter::CRecordFilter::Bind(*options.where, table, error);
    return job.filter ? std::string() : "--where: " + input + ": " + error;
}

}  // namespace

std::string RefuseRecordOptions(std::vector<ConversionJob>& jobs, const CliOptions& options) {
    if (!options.where && options.document.fields.empty()) {
        return {};
    }
    return RefuseFields(
        jobs, options, options.where ? "--where" : "--fields",
        [&](ConversionJob& job, const dbf::TableDescription& table, const std::string& input) {
            return CheckInput(job, table, input, options);
        });
}

}  // namespace cli
