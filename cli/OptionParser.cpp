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
    const std::string what = error.what();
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
            return "option " + value.shownName + " needs " + value.needs + ", not " +
                   **value.refused;
        }
    }
    return error.what();
}

// CLI11 reads "--full=false" as a value for the flag and, worse, "--full=0" as --full.
std::string COptionParser::RefuseFlagValues(const std::vector<std::string>& args) const {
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
        if (option != nullptr && option->get_expected_max() == 0) {
            return "option " + name + " takes no value (given " + arg + ")";
        }
    }
    return {};
}

std::string COptionParser::Parse(std::vector<std::string> args) {
    if (std::string error = RefuseFlagValues(args); !error.empty()) {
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
    for (const auto& check : m_checks) {
        if (std::string error = check(); !error.empty()) {
            return error;
        }
    }
    return {};
}

}  // namespace cli
