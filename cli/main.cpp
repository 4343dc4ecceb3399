// sendaro-convert: converts shapefiles into KML documents from a shell.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "cli/CliOptions.h"
#include "cli/ConversionJobs.h"
#include "cli/MapFieldCheck.h"
#include "cli/NameFieldCheck.h"
#include "cli/RecordCheck.h"
#include "cli/ShownText.h"
#include "cli/TerminalProgress.h"
#include "cli/ZipInputs.h"
#include "io/InterruptCleanup.h"

namespace {

// Quick conversions finish before this and never show a bar.
constexpr std::chrono::milliseconds kProgressDelay{400};

int Convert(cli::CliOptions& options) {
    if (const auto zipped = cli::ExpandZipInputs(options); !zipped) {
        const cli::ExitLine& refusal = zipped.Error();
        if (refusal.status == cli::kExitUsage) {
            std::fprintf(stderr, "sendaro-convert: %s\n%s", cli::ShownText(refusal.line).c_str(),
                         cli::UsageLine());
        } else {
            std::fprintf(stderr, "%s\n", cli::ShownText(refusal.line).c_str());
        }
        return refusal.status;
    }
    const bool onTerminal = isatty(fileno(stderr)) == 1;
    const bool shown = options.progress == cli::ProgressMode::Always ||
                       (options.progress == cli::ProgressMode::Auto && onTerminal);
    const auto delay = options.progress == cli::ProgressMode::Always ? std::chrono::milliseconds{0}
                                                                     : kProgressDelay;
    std::vector<cli::ConversionJob> jobs = cli::PlanJobs(options);
    std::string refused = cli::RefuseJobs(jobs, options);
    if (refused.empty()) {
        refused = cli::RefuseNameField(jobs, options);
    }
    if (refused.empty()) {
        refused = cli::RefuseMapFields(jobs, options);
    }
    if (refused.empty()) {
        refused = cli::RefuseRecordOptions(jobs, options);
    }
    if (!refused.empty()) {
        std::fprintf(stderr, "sendaro-convert: %s\n%s", cli::ShownText(refused).c_str(),
                     cli::UsageLine());
        return cli::kExitUsage;
    }
    // Once, before any conversion: every job would fail the same way.
    if (const std::string folder = cli::MakeOutputFolder(options); !folder.empty()) {
        std::fprintf(stderr, "sendaro-convert: %s\n", cli::ShownText(folder).c_str());
        return cli::kExitOutputFailed;
    }
    cli::CTerminalProgress progress(stderr, shown, delay);
    return cli::RunJobs(jobs, options, progress);
}

}  // namespace

int main(int argc, char** argv) {
    io::interrupt::InstallHandlers();
    io::interrupt::IgnoreWriteSignals();
    outcome::Result<cli::CliOptions> parsed =
        cli::ParseArguments(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed) {
        std::fprintf(stderr, "sendaro-convert: %s\n%s",
                     cli::ShownText(parsed.Error().reason).c_str(), cli::UsageLine());
        return cli::kExitUsage;
    }
    switch (parsed->action) {
        case cli::Action::Help:
            std::fputs(cli::HelpText(), stdout);
            return cli::kExitOk;
        case cli::Action::Version:
            std::printf("sendaro-convert %s\n", SENDARO_VERSION);
            return cli::kExitOk;
        case cli::Action::Convert:
            break;
    }
    try {
        return Convert(parsed.Value());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "\nsendaro-convert: %s\n", e.what());
        return cli::kExitInputFailed;
    }
}
