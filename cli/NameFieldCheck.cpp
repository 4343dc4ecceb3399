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
            const outcome::Result<int> found = LookUpField(table, "--name-field", name, input);
            return found ? std::string() : found.Error().reason;
        });
}

}  // namespace cli
