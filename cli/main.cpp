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
    const cli::ZipInputsResult zipped = cli::ExpandZipInputs(options);
    if (zipped.status == cli::kExitUsage) {
        std::fprintf(stderr, "sendaro-convert: %s\n%s", cli::ShownText(zipped.error).c_str(),
                     cli::UsageLine());
        return zipped.status;
    }
    if (zipped.status != cli::kExitOk) {
        std::fprintf(stderr, "%s\n", cli::ShownText(zipped.error).c_str());
        return zipped.status;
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
    cli::ParseResult parsed = cli::ParseArguments(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "sendaro-convert: %s\n%s", cli::ShownText(parsed.error).c_str(),
                     cli::UsageLine());
        return cli::kExitUsage;
    }
    switch (parsed.options.action) {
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
        return Convert(parsed.options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "\nsendaro-convert: %s\n", e.what());
        return cli::kExitInputFailed;
    }
}
