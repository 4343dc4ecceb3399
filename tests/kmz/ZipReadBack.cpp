#include "tests/kmz/ZipReadBack.h"

#include <sys/wait.h>

#include <cstdio>
#include <sstream>

namespace kmztest {

namespace {

// Paths in tests come from a temporary folder: single quotes keep them whole for the shell.
std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// The command's standard output; ok is false when it did not exit with status 0.
std::string Capture(const std::string& command, bool& ok) {
    FILE* raw = popen(command.c_str(), "r");
    std::string out;
    ok = false;
    if (raw == nullptr) {
        return out;
    }
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, raw)) > 0) {
        out.append(buffer, got);
    }
    const int status = pclose(raw);
    ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return out;
}

void ReadLine(const std::string& key, std::istringstream& value, ZipReport& report) {
    if (key == "entries:") {
        for (std::string name; value >> name;) {
            report.entries.push_back(name);
        }
    } else if (key == "crc:") {
        std::getline(value >> std::ws, report.crc);
    } else if (key == "size:") {
        value >> report.size;
    } else if (key == "method:") {
        value >> report.method;
    } else if (key == "zip64:") {
        std::string answer;
        value >> answer;
        report.zip64 = answer == "yes";
    }
}

}  // namespace

ZipReport ReadWithPython(const std::string& archive, const std::string& extractTo) {
    std::string command = "python3 " + Quoted(SENDARO_ZIP_REPORT_SCRIPT) + " " + Quoted(archive);
    if (!extractTo.empty()) {
        // Appended: GCC 12's -Wrestrict misreads operator+ on a literal in optimised builds.
        command.append(" ").append(Quoted(extractTo));
    }
    ZipReport report;
    std::istringstream lines(Capture(command + " 2>&1", report.read));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream value(line);
        std::string key;
        value >> key;
        ReadLine(key, value, report);
    }
    return report;
}

bool UnzipTestsClean(const std::string& archive) {
    bool ok = false;
    Capture("unzip -tq " + Quoted(archive) + " 2>&1", ok);
    return ok;
}

std::string UnzipListing(const std::string& archive) {
    bool ok = false;
    std::string listing = Capture("unzip -l " + Quoted(archive) + " 2>&1", ok);
    return ok ? listing : std::string();
}

}  // namespace kmztest
