#pragma once
// The base of the tests that run sendaro-convert: a folder for the files it reads and writes,
// and a scratch folder for what it prints.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/RunProgram.h"
#include "tests/support/TempDir.h"

namespace clitest {

class ConverterTest : public ::testing::Test {
protected:
    void SetUp() override;

    std::string File(const std::string& name) const { return m_dir.File(name); }
    // The folder that the program's output files go to.
    std::string RunDir() const { return m_scratch.File("run"); }
    RunResult Run(const std::vector<std::string>& args) const;

    testsupport::TempDir m_dir;
    testsupport::TempDir m_scratch;
};

}  // namespace clitest
