#include "tests/cli/ConverterTest.h"

namespace clitest {

std::string Golden(const std::string& name) {
    return testsupport::ReadFileBytes(std::string(SENDARO_GOLDEN_DIR) + "/" + name);
}

std::string UsageLines() {
    const std::string error = Golden("usage-no-input.txt");
    return error.substr(error.find('\n') + 1);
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
