#include "cli/ZipInputs.h"

#include <sys/resource.h>

#include <vector>

#include "archive/ArchiveInputs.h"

namespace cli {

namespace {

std::string SeveralShapefiles(const std::string& archive,
                              const std::vector<archive::ArchiveInput>& inputs) {
    std::string names;
    for (const archive::ArchiveInput& input : inputs) {
        names += (names.empty() ? "" : ", ") + input.member;
    }
    return archive + " holds " + std::to_string(inputs.size()) + " shapefiles (" + names +
           "): use -o DIR for a document each, --combine OUTPUT for one, or name one as " +
           archive + "/" + inputs.front().member;
}

// Every file of an archive's shapefiles stays open as its scratch file until the program ends:
// an archive of hundreds of shapefiles needs more descriptors than the usual soft limit.
void AllowEveryDescriptor() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

}  // namespace

outcome::Result<void, ExitLine> ExpandZipInputs(CliOptions& options) {
    std::vector<std::string> inputs;
    for (const std::string& input : options.inputs) {
        if (!archive::IsArchiveInput(input)) {
            inputs.push_back(input);
            continue;
        }
        AllowEveryDescriptor();
        const outcome::Result<archive::ArchiveExpansion> expanded =
            archive::ExpandArchiveInput(input);
        if (!expanded) {
            return ExitLine{kExitInputFailed, expanded.Error().reason};
        }
        const archive::ArchiveExpansion& expansion = expanded.Value();
        if (expansion.inputs.size() > 1 && !options.hasOutputDir && !options.hasCombine) {
            return ExitLine{kExitUsage, SeveralShapefiles(input, expansion.inputs)};
        }
        for (const archive::ArchiveInput& member : expansion.inputs) {
            inputs.push_back(member.path);
            options.archived[member.path] =
                ArchivedInput{expansion.archive, member.member, member.outputName};
        }
    }
    options.inputs = std::move(inputs);
    return {};
}

}  // namespace cli
