#include "cli/NameFieldCheck.h"

#include "cli/FieldCheck.h"

namespace cli {

std::string RefuseNameField(std::vector<ConversionJob>& jobs, const CliOptions& options) {
    const std::string& name = options.document.nameField;
    if (!options.nativeGeometry || name.empty()) {
        return {};
    }
    return RefuseFields(
        jobs, options, "--name-field " + name,
        [&](ConversionJob&, const dbf::TableDescription& table, const std::string& input) {
            return LookUpField(table, "--name-field", name, input).error;
        });
}

}  // namespace cli
