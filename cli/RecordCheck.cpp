#include "cli/RecordCheck.h"

#include <algorithm>

#include "cli/FieldCheck.h"

namespace cli {

namespace {

std::string CheckFields(const dbf::TableDescription& table, const std::string& input,
                        const std::vector<std::string>& fields) {
    std::vector<int> found;
    for (const std::string& field : fields) {
        const outcome::Result<int> lookup = LookUpField(table, "--fields", field, input);
        if (!lookup) {
            return lookup.Error().reason;
        }
        if (std::find(found.begin(), found.end(), lookup.Value()) != found.end()) {
            return "option --fields names the field " +
                   table.names[static_cast<std::size_t>(lookup.Value())] + " twice";
        }
        found.push_back(lookup.Value());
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
    outcome::Result<std::unique_ptr<filter::CRecordFilter>> bound =
        filter::CRecordFilter::Bind(*options.where, table);
    if (!bound) {
        return "--where: " + input + ": " + bound.Error().reason;
    }
    job.filter = std::move(bound).Value();
    return {};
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
