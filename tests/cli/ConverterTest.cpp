#include "tests/cli/ConverterTest.h"

#include "cli/PlacemarkCount.h"
#include "cli/ReportLines.h"

namespace clitest {

std::string Golden(const std::string& name) {
    return testsupport::ReadFileBytes(std::string(SENDARO_GOLDEN_DIR) + "/" + name);
}

std::string UsageLines() {
    const std::string error = Golden("usage-no-input.txt");
    return error.substr(error.find('\n') + 1);
}

std::string Written(const std::string& input, const std::string& output) {
    const std::string document = testsupport::ReadFileBytes(output);
    const std::uint64_t placemarks = cli::CountPlacemarks(document);
    return std::filesystem::path(input).filename().string() + " -> " + output + ": " +
           std::to_string(placemarks) + (placemarks == 1 ? " placemark, " : " placemarks, ") +
           cli::ShownSize(document.size());
}

void CopySample(const std::string& name, const std::filesystem::path& folder) {
    for (const char* ext : {".shp", ".shx", ".dbf"}) {
        std::filesystem::copy_file(std::string(SENDARO_SAMPLES_DIR) + "/" + name + ext,
                                   folder / (name + ext));
    }
}

void ConverterTest::SetUp() {
    std::filesystem::create_directory(RunDir());
}

RunResult ConverterTest::Run(const std::vector<std::string>& args) const {
    return RunProgram(SENDARO_CONVERT_BIN, args, RunDir());
}

}  // namespace clitest
