#pragma once
// The command-line parser being set up: CLI11 underneath, with one-line messages of our own
// for a missing or repeated value and checks that run once everything is parsed. Each concern
// registers its options on it from a function of its own (see CliOptions.cpp).

#include <CLI/CLI.hpp>

#include <functional>
#include <string>
#include <vector>

namespace cli {

class COptionParser {
public:
    COptionParser();

    CLI::App& App() { return m_app; }

    // An option that takes one value, given at most once. shownName: the name the messages
    // use ("-o"); needs: what the value is ("a directory").
    template <typename T>
    CLI::Option* AddValueOption(const std::string& names, T& target, const std::string& shownName,
                                const std::string& needs) {
        CLI::Option* option = m_app.add_option(names, target)->expected(1);
        m_valueOptions.push_back(ValueOption{option, shownName, needs});
        return option;
    }

    // A check of the parsed options: returns a one-line error, or empty when they are fine.
    void AddCheck(std::function<std::string()> check) { m_checks.push_back(std::move(check)); }

    // Parses args (without the program name); returns the first error, or empty.
    std::string Parse(std::vector<std::string> args);

private:
    struct ValueOption {
        CLI::Option* option;
        std::string shownName;
        std::string needs;
    };

    std::string MessageFor(const CLI::ParseError& error) const;
    // A flag given a value ("--full=false"): one line saying so, or empty.
    std::string RefuseFlagValues(const std::vector<std::string>& args) const;

    CLI::App m_app;
    std::vector<ValueOption> m_valueOptions;
    std::vector<std::function<std::string()>> m_checks;
};

}  // namespace cli
