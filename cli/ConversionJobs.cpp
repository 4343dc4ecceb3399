#include "cli/ConversionJobs.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

#include "cli/CombinedJobs.h"
#include "cli/EngineJobs.h"
#include "cli/ReportLines.h"
#include "io/Companions.h"
#include "io/OutputFile.h"
#include "io/PathHelpers.h"
#include "kmz/KmzOutput.h"
#include "shp/OutputClash.h"

namespace cli {

namespace {

// The output's path without the extension where the program names it: beside the input, or
// for one from an archive beside the archive, under the name chosen for it.
std::string DefaultOutputStem(const std::string& input, const CliOptions& options) {
    const auto archived = options.archived.find(input);
    if (archived == options.archived.end()) {
        return io::GetPathWithoutExtension(input);
    }
    return io::GetFolderPrefix(archived->second.archive) + archived->second.outputName;
}

std::string ClashMessage(shp::OutputClash clash, const ConversionJob& job,
                         const CliOptions& options) {
    switch (clash) {
        case shp::OutputClash::None:
            break;
        case shp::OutputClash::Input:
            return "refusing to write " + job.output + ": it is the input itself";
        case shp::OutputClash::Companion:
            return "refusing to write " + job.output + ": it is a file of the input " + job.input;
        case shp::OutputClash::ShapefileExtension:
            return "refusing to write " + job.output + ": it is named like a shapefile's file" +
                   (options.hasOutputDir || options.hasCombine
                        ? ""
                        : "; use -o DIR to convert several files");
    }
    return {};
}

std::string FindSharedOutput(const std::vector<ConversionJob>& jobs) {
    std::set<std::string> outputs;
    for (const ConversionJob& job : jobs) {
        if (!outputs.insert(io::LexicallyNormal(job.output)).second) {
            return job.output;
        }
    }
    return {};
}

}  // namespace

std::string ArchivedInputName(const std::string& input, const CliOptions& options) {
    const auto archived = options.archived.find(input);
    if (archived == options.archived.end()) {
        return {};
    }
    return io::GetFileName(archived->second.archive) + "/" + archived->second.member;
}

const dbf::TableDescription& DescribedTable(ConversionJob& job, const CliOptions& options) {
    if (!job.table) {
        job.table =
            dbf::DescribeTable(io::ExistingCompanion(job.input, ".dbf"),
                               io::CompanionPath(job.input, ".cpg"), options.document.encoding);
    }
    return *job.table;
}

std::vector<ConversionJob> PlanJobs(const CliOptions& options) {
    std::vector<ConversionJob> jobs;
    const char* const extension = options.kmz || options.regions ? kmz::kKmzExtension : ".kml";
    for (const std::string& input : options.inputs) {
        std::string output;
        const std::string stem = DefaultOutputStem(input, options);
        if (options.hasCombine) {
            output = options.combine;
        } else if (options.hasOutputDir) {
            output = io::JoinPath(options.outputDir, io::GetFileName(stem) + extension);
        } else if (!options.output.empty()) {
            output = options.output;
        } else {
            output = stem + extension;
        }
        jobs.push_back(ConversionJob{input, output, options.toWgs84, options.sourceCrs, {}, {}});
    }
    return jobs;
}

std::string RefuseJobs(const std::vector<ConversionJob>& jobs, const CliOptions& options) {
    for (const ConversionJob& job : jobs) {
        if (job.output == io::kStandardOutput) {
            continue;
        }
        const auto archived = options.archived.find(job.input);
        if (archived != options.archived.end() &&
            shp::FindOutputClash(archived->second.archive, job.output) == shp::OutputClash::Input) {
            return "refusing to write " + job.output + ": it is the archive " +
                   archived->second.archive + " that holds the input";
        }
        const shp::OutputClash clash = shp::FindOutputClash(job.input, job.output);
        if (clash != shp::OutputClash::None) {
            return ClashMessage(clash, job, options);
        }
    }
    const std::string shared = options.hasCombine ? std::string() : FindSharedOutput(jobs);
    if (!shared.empty()) {
        return "two inputs would write the same output " + shared;
    }
    return {};
}

std::string MakeOutputFolder(const CliOptions& options) {
    if (!options.hasOutputDir) {
        return {};
    }
    std::error_code error;
    std::filesystem::create_directories(options.outputDir, error);
    if (error) {
        return "cannot make the folder " + options.outputDir + ": " + error.message();
    }
    return {};
}

int ExitStatusOf(report::ConversionOutcome outcome) {
    switch (outcome) {
        case report::ConversionOutcome::InputNotFound:
        case report::ConversionOutcome::InputNotReadable:
            return kExitInputFailed;
        case report::ConversionOutcome::OutputNotWritten:
            return kExitOutputFailed;
        case report::ConversionOutcome::Completed:
        case report::ConversionOutcome::CompletedWithSkippedRecords:
            break;
    }
    return kExitOk;
}

int RunJobs(std::vector<ConversionJob>& jobs, const CliOptions& options,
            CTerminalProgress& progress) {
    if (options.hasCombine) {
        return RunCombined(jobs, options, progress);
    }
    int status = kExitOk;
    std::size_t converted = 0;
    CEngineJobs running(jobs, options.jobs, options.nativeGeometry ? &options.document : nullptr,
                        options.map ? &*options.map : nullptr, options.regions,
                        options.where != nullptr, nullptr, progress);
    const auto print = [&](const ReportLine& line) {
        if (!options.quiet || line.problem) {
            running.PrintLine(line.text);
        }
    };
    for (std::size_t index = 0; index < jobs.size(); ++index) {
        const std::string archived = ArchivedInputName(jobs[index].input, options);
        const JobResult result = running.WaitFor(
            index, archived.empty() ? io::GetFileName(jobs[index].input) : archived);
        const int jobStatus = ExitStatusOf(result.report.outcome);
        status = std::max(status, jobStatus);
        converted += jobStatus == kExitOk ? 1 : 0;
        ReportContext context{jobs[index].input, jobs[index].output, result.placemarks,
                              !options.nativeGeometry};
        context.name = archived;
        for (const ReportLine& line : ReportLines(result.report, context)) {
            print(line);
        }
    }
    if (jobs.size() > 1) {
        print(BatchLine(converted, jobs.size()));
    }
    return status;
}

}  // namespace cli
