#pragma once
// Runs a built program to completion and captures its exit status and output, for tests.

#include <string>
#include <vector>

namespace clitest {

struct RunResult {
    int status = -1;  // the exit status, or -1 when the program did not exit normally
    std::string out;
    std::string err;
};

// Runs program with args; its standard output and error go to files in scratchDir.
RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::string& scratchDir);

}  // namespace clitest
