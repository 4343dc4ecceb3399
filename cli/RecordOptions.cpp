#include "cli/RecordOptions.h"

#include <algorithm>
#include <memory>
#include <string>

#include "cli/CliOptions.h"
#include "cli/OptionParser.h"

namespace cli {

namespace {

std::string Trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string CheckFields(const std::string& list, CliOptions& o) {
    std::vector<std::string>& fields = o.document.fields;
    std::size_t from = 0;
    for (;;) {
        const std::size_t comma = std::min(list.find(',', from), list.size());
        const std::string name = Trimmed(list.substr(from, comma - from));
        if (name.empty()) {
            return "option --fields needs field names separated by commas, not " + list;
        }
        if (std::find(fields.begin(), fields.end(), name) != fields.end()) {
            return "option --fields names " + name + " twice";
        }
        fields.push_back(name);
        if (comma == list.size()) {
            return {};
        }
        from = comma + 1;
    }
}

}  // namespace

void RegisterRecordOptions(COptionParser& parser, CliOptions& o) {
    auto where = std::make_shared<std::string>();
    auto fields = std::make_shared<std::string>();
    CLI::Option* whereOption = parser.AddValueOption("--where", *where, "--where", "an expression");
    CLI::Option* fieldsOption =
        parser.AddValueOption("--fields", *fields, "--fields", "a list of fields");
    parser.AddCheck([=, &o]() -> std::string {
        if (o.action != Action::Convert) {
            return {};
        }
        if (whereOption->count() > 0) {
            outcome::Result<std::unique_ptr<filter::WhereNode>> parse = filter::ParseWhere(*where);
            if (!parse) {
                return "--where: " + parse.Error().reason;
            }
            o.where = std::move(parse).Value();
        }
        if (fieldsOption->count() == 0) {
            return {};
        }
        if (!o.nativeGeometry || !o.document.attributes) {
            return "option --fields needs --attributes or --full";
        }
        return CheckFields(*fields, o);
    });
}

}  // namespace cli
