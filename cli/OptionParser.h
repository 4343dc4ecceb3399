#pragma once
// The command-line parser being set up: CLI11 underneath, with one-line messages of our own
// for a missing or repeated value and checks that run once everything is parsed. Each concern
// registers its options on it from a function of its own (see CliOptions.cpp).

#include <CLI/CLI.hpp>

#include <functional>
#include <memory>
#include <optional>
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
        m_valueOptions.push_back(
            ValueOption{option, shownName, needs, std::make_shared<std::optional<std::string>>()});
        return option;
    }

    // As AddValueOption, with validator (a CLI11 validator that may rewrite the value, run
    // before the value is converted) deciding what the option takes; a value it refuses gets
    // "option <shownName> needs <needs>, not <value>".
    template <typename T>
    CLI::Option* AddValidatedOption(const std::string& names, T& target,
                                    const std::string& shownName, const std::string& needs,
                                    const CLI::Validator& validator) {
        CLI::Option* option = AddValueOption(names, target, shownName, needs);
        auto refused = m_valueOptions.back().refused;
        option->transform(CLI::Validator(
            [validator, refused](std::string& value) {
                const std::string given = value;
                std::string error = validator(value);
                if (!error.empty()) {
                    *refused = given;
                }
                return error;
            },
            validator.get_description()));
        return option;
    }

    // A check of the parsed options: returns a one-line error, or empty when they are fine.
    void AddCheck(std::function<std::string()> check) { m_checks.push_back(std::move(check)); }

    // Parses args (without the program name); returns the first error, or empty. No option
    // takes an empty value.
    std::string Parse(std::vector<std::string> args);

private:
    struct ValueOption {
        CLI::Option* option;
        std::string shownName;
        std::string needs;
        // The value its validator refused, if it did.
        std::shared_ptr<std::optional<std::string>> refused;
    };

    std::string MessageFor(const CLI::ArgumentMismatch& error) const;
    std::string MessageFor(const CLI::ValidationError& error) const;
    // A flag given a value ("--full=false") or an option given an empty one ("--color-by="):
    // one line saying so, or empty.
    std::string RefuseEqualsForms(const std::vector<std::string>& args) const;

    CLI::App m_app;
    std::vector<ValueOption> m_valueOptions;
    std::vector<std::function<std::string()>> m_checks;
};

}  // namespace cli
