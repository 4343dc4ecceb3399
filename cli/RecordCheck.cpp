#include "cli/RecordCheck.h"

#include <algorithm>

#include "cli/ConversionJobs.h"
#include "cli/FirstRefusal.h"
#include "cli/MissingField.h"
#include "fullkml/TableDescription.h"
#include "io/Companions.h"
#include "io/PathHelpers.h"

namespace cli {

namespace {

std::string CheckFields(const fullkml::TableDescription& table, const std::string& input,
                        const std::vector<std::string>& fields) {
    std::vector<int> found;
    for (const std::string& field : fields) {
        const int index = fullkml::FindField(table, field);
        if (std::find(found.begin(), found.end(), index) != found.end() && index >= 0) {
            return "option --fields names the field " +
                   table.names[static_cast<std::size_t>(index)] + " twice";
        }
        found.push_back(index);
        if (index >= 0) {
            continue;
        }
        return "option --fields " + field + ": " + MissingFieldReason(table, field, input);
    }
    return {};
}

std::string CheckInput(ConversionJob& job, const CliOptions& options) {
    const std::string& input = job.input;
    if (!io::IsRegularFile(input) ||
        !io::UnreadableCompanionReason(io::CompanionPath(input, ".dbf")).empty()) {
        return {};
    }
    const std::string name = io::GetFileName(input);
    const fullkml::TableDescription& table = DescribedTable(job, options);
    if (!table.present) {
        return std::string(options.where ? "option --where" : "option --fields") + ": " + name +
               " has no table (.dbf)";
    }
    if (std::string error = CheckFields(table, name, options.document.fields); !error.empty()) {
        return error;
    }
    if (!options.where) {
        return {};
    }
    std::string error;
    job.filter = filter::CRecordFilter::Bind(*options.where, table, error);
    return job.filter ? std::string() : "--where: " + name + ": " + error;
}

}  // namespace

std::string RefuseRecordOptions(std::vector<ConversionJob>& jobs, const CliOptions& options) {
    if (!options.where && options.document.fields.empty()) {
        return {};
    }
    return FirstRefusal(jobs, [&](ConversionJob& job) { return CheckInput(job, options); });
}

}  // namespace cli
