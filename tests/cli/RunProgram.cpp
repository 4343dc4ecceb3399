#include "tests/cli/RunProgram.h"

#include <fcntl.h>
#include <grp.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include <stdexcept>

#include "tests/support/TempDir.h"

extern char** environ;

namespace clitest {

pid_t StartProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::string& scratchDir) {
    const std::string outPath = scratchDir + "/stdout.txt";
    const std::string errPath = scratchDir + "/stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);

    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        throw std::runtime_error("cannot run " + program);
    }
    return pid;
}

RunResult WaitForProgram(pid_t pid, const std::string& scratchDir, int* signal) {
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    if (signal != nullptr) {
        *signal = WIFSIGNALED(wstatus) ? WTERMSIG(wstatus) : 0;
    }
    RunResult result;
    result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    result.out = testsupport::ReadFileBytes(scratchDir + "/stdout.txt");
    result.err = testsupport::ReadFileBytes(scratchDir + "/stderr.txt");
    return result;
}

pid_t StartProgramWith(const std::string& program, const std::vector<std::string>& args,
                       const std::string& scratchDir, const std::function<void()>& setUp) {
    const std::string outPath = scratchDir + "/stdout.txt";
    const std::string errPath = scratchDir + "/stderr.txt";
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        throw std::runtime_error("cannot run " + program);
    }
    if (pid == 0) {
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) {
            _exit(127);
        }
        close(out);
        close(err);
        setUp();
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    return pid;
}

void BecomeOrdinaryUserIfRoot() {
    constexpr uid_t kNobody = 65534;
    if (geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
        _exit(126);
    }
}

RunResult RunProgramWith(const std::string& program, const std::vector<std::string>& args,
                         const std::string& scratchDir, const std::function<void()>& setUp) {
    return WaitForProgram(StartProgramWith(program, args, scratchDir, setUp), scratchDir);
}

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::string& scratchDir) {
    return WaitForProgram(StartProgram(program, args, scratchDir), scratchDir);
}

}  // namespace clitest
