#include "cli/OptionParser.h"

#include <algorithm>

namespace cli {

COptionParser::COptionParser() : m_app("sendaro-convert") {
    // --help prints our own text, and unknown options get our own message.
    m_app.set_help_flag();
    m_app.allow_extras();
}

// CLI11 names the option at the start of its text ("-o,--output-dir: ..."), and its results
// tell a repeated option from one whose value is missing.
std::string COptionParser::MessageFor(const CLI::ArgumentMismatch& error) const {
    std::string what = error.what();
    for (const ValueOption& value : m_valueOptions) {
        if (what.rfind(value.option->get_name() + ":", 0) != 0) {
            continue;
        }
        if (value.option->results().size() > 1) {
            return "option " + value.shownName + " is given more than once";
        }
        return "option " + value.shownName + " needs " + value.needs;
    }
    return what;
}

std::string COptionParser::MessageFor(const CLI::ValidationError& error) const {
    for (const ValueOption& value : m_valueOptions) {
        if (*value.refused) {
            const std::string& refused = **value.refused;
            return "option " + value.shownName + " needs " + value.needs + ", not " +
                   (refused.empty() ? "an empty value" : refused);
        }
    }
    return error.what();
}

// CLI11 reads "--full=false" as a value for the flag and, worse, "--full=0" as --full; and
// it reads "--color-by=" as "--color-by" alone, which then takes the next argument.
std::string COptionParser::RefuseEqualsForms(const std::vector<std::string>& args) const {
    for (const std::string& arg : args) {
        if (arg == "--") {
            break;
        }
        const std::size_t equals = arg.find('=');
        if (arg.rfind("--", 0) != 0 || equals == std::string::npos) {
            continue;
        }
        const std::string name = arg.substr(0, equals);
        const CLI::Option* option = m_app.get_option_no_throw(name);
        if (option == nullptr) {
            continue;
        }
        if (option->get_expected_max() == 0) {
            std::string message = "option " + name;
            return message.append(" takes no value (given ").append(arg).append(")");
        }
        if (equals + 1 == arg.size()) {
            const auto value =
                std::find_if(m_valueOptions.begin(), m_valueOptions.end(),
                             [&](const ValueOption& v) { return v.option == option; });
            std::string message = "option " + name;
            if (value != m_valueOptions.end()) {
                message.append(" needs ").append(value->needs).append(",");
            }
            return message.append(" not an empty value (given ").append(arg).append(")");
        }
    }
    return {};
}

std::string COptionParser::Parse(std::vector<std::string> args) {
    if (std::string error = RefuseEqualsForms(args); !error.empty()) {
        return error;
    }
    // CLI11 takes its arguments last to first.
    std::reverse(args.begin(), args.end());
    try {
        m_app.parse(args);
    } catch (const CLI::ArgumentMismatch& error) {
        return MessageFor(error);
    } catch (const CLI::ValidationError& error) {
        return MessageFor(error);
    } catch (const CLI::ParseError& error) {
        return error.what();
    }
    for (const std::string& extra : m_app.remaining()) {
        if (extra != "--") {
            return "unknown option " + extra;
        }
    }
    for (const ValueOption& value : m_valueOptions) {
        const std::vector<std::string>& given = value.option->results();
        if (std::find(given.begin(), given.end(), std::string()) != given.end()) {
            return "option " + value.shownName + " needs " + value.needs + ", not an empty value";
        }
    }
    for (const auto& check : m_checks) {
        if (std::string error = check(); !error.empty()) {
            return error;
        }
    }
    return {};
}

}  // namespace cli
