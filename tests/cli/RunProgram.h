#pragma once
// Runs a built program to completion and captures its exit status and output, for tests.

#include <sys/types.h>

#include <functional>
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

// Runs program as RunProgram does, with setUp called in the child once its output goes to the
// scratch files and before the program starts: limits, another user, other descriptors.
RunResult RunProgramWith(const std::string& program, const std::vector<std::string>& args,
                         const std::string& scratchDir, const std::function<void()>& setUp);
// For setUp: root reads and writes wherever it likes, so a test of permissions runs the
// program as an ordinary user (nobody). Does nothing for another user.
void BecomeOrdinaryUserIfRoot();

// Starts it so, without waiting.
pid_t StartProgramWith(const std::string& program, const std::vector<std::string>& args,
                       const std::string& scratchDir, const std::function<void()>& setUp);

// Starts program as RunProgram does and returns its process id without waiting.
pid_t StartProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::string& scratchDir);

// Waits for a program that StartProgram started; signal receives the signal that ended it,
// or 0 when it exited.
RunResult WaitForProgram(pid_t pid, const std::string& scratchDir, int* signal = nullptr);

}  // namespace clitest
