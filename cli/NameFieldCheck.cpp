#include "cli/NameFieldCheck.h"

#include "cli/ConversionJobs.h"
#include "cli/FirstRefusal.h"
#include "cli/MissingField.h"
#include "fullkml/TableDescription.h"
#include "io/Companions.h"
#include "io/PathHelpers.h"

namespace cli {

namespace {

std::string CheckInput(ConversionJob& job, const CliOptions& options) {
    const std::string& input = job.input;
    const fullkml::FullKmlSettings& document = options.document;
    // The conversion itself tells of an input it cannot read, and of a table it cannot read.
    if (!io::IsRegularFile(input) ||
        !io::UnreadableCompanionReason(io::CompanionPath(input, ".dbf")).empty()) {
        return {};
    }
    const std::string name = io::GetFileName(input);
    const fullkml::TableDescription& table = DescribedTable(job, options);
    if (!table.present) {
        return "option --name-field " + document.nameField + ": " + name +
               " has no table to take names from";
    }
    if (fullkml::FindField(table, document.nameField) >= 0) {
        return {};
    }
    return "option --name-field " + document.nameField + ": " +
           MissingFieldReason(table, document.nameField, name);
}

}  // namespace

std::string RefuseNameField(std::vector<ConversionJob>& jobs, const CliOptions& options) {
    if (!options.nativeGeometry || options.document.nameField.empty()) {
        return {};
    }
    return FirstRefusal(jobs, [&](ConversionJob& job) { return CheckInput(job, options); });
}

}  // namespace cli
