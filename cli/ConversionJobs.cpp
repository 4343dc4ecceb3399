#include "cli/ConversionJobs.h"

#include <algorithm>

#include "convert/ConversionMessages.h"
#include "convert/ConvertShpToKml.h"
#include "convert/PathWithoutExtension.h"
#include "platform/CrtPath.h"

namespace cli {

namespace {

std::string OutputInDirectory(const std::string& dir, const std::string& input) {
    std::string name;
    crt::_splitpath_s(input, nullptr, nullptr, &name, nullptr);
    const bool endsWithSeparator = !dir.empty() && (dir.back() == '/' || dir.back() == '\\');
    return dir + (endsWithSeparator ? "" : "/") + name + ".kml";
}

std::string FileNameOf(const std::string& path) {
    std::string name;
    std::string ext;
    crt::_splitpath_s(path, nullptr, nullptr, &name, &ext);
    return name + ext;
}

bool IsProblem(const std::string& message) {
    return message != kMessageCompleted;
}

}  // namespace

std::vector<ConversionJob> PlanJobs(const CliOptions& options) {
    std::vector<ConversionJob> jobs;
    for (const std::string& input : options.inputs) {
        std::string output;
        if (options.hasOutputDir) {
            output = OutputInDirectory(options.outputDir, input);
        } else if (!options.output.empty()) {
            output = options.output;
        } else {
            output = GetPathWithoutExtension(input) + ".kml";
        }
        jobs.push_back(ConversionJob{input, output});
    }
    return jobs;
}

int ExitStatusOf(const std::string& message) {
    if (message == kMessageShpNotFound || message == kMessageShpNotReadable) {
        return kExitInputFailed;
    }
    if (message == kMessageKmlNotAccessed) {
        return kExitOutputFailed;
    }
    return kExitOk;
}

int RunJobs(const std::vector<ConversionJob>& jobs, bool quiet, CTerminalProgress& progress) {
    int status = kExitOk;
    for (const ConversionJob& job : jobs) {
        progress.Begin(FileNameOf(job.input));
        ConvertShpToKml(
            job.input, job.output,
            [&](const std::string& message) {
                status = std::max(status, ExitStatusOf(message));
                if (!quiet || IsProblem(message)) {
                    progress.PrintLine(message);
                }
            },
            &progress);
        progress.End();
    }
    return status;
}

}  // namespace cli
