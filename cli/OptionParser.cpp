#include "cli/OptionParser.h"

#include <algorithm>

namespace cli {

COptionParser::COptionParser() : m_app("sendaro-convert") {
    // --help prints our own text, and unknown options get our own message.
    m_app.set_help_flag();
    m_app.allow_extras();
}

std::string COptionParser::MessageFor(const CLI::ParseError& error) const {
    const std::string what = error.what();
    for (const ValueOption& value : m_valueOptions) {
        if (what.rfind(value.option->get_name() + ":", 0) != 0) {
            continue;
        }
        if (what.find("missing") != std::string::npos) {
            return "option " + value.shownName + " needs " + value.needs;
        }
        return "option " + value.shownName + " is given more than once";
    }
    return what;
}

std::string COptionParser::Parse(std::vector<std::string> args) {
    // CLI11 takes its arguments last to first.
    std::reverse(args.begin(), args.end());
    try {
        m_app.parse(args);
    } catch (const CLI::ParseError& error) {
        return MessageFor(error);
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
