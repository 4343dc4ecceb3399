#include "tests/cli/ConverterTest.h"

#include <filesystem>

namespace clitest {

void ConverterTest::SetUp() {
    std::filesystem::create_directory(RunDir());
}

RunResult ConverterTest::Run(const std::vector<std::string>& args) const {
    return RunProgram(SENDARO_CONVERT_BIN, args, RunDir());
}

}  // namespace clitest
