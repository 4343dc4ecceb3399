#pragma once
// The base of the tests that run sendaro-convert: a folder for the files it reads and writes,
// a scratch folder for what it prints, and the golden files and samples they compare with.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/RunProgram.h"
#include "tests/support/TempDir.h"

namespace clitest {

// The bytes of the golden file name.
std::string Golden(const std::string& name);

// The usage lines that follow every usage error's own line.
std::string UsageLines();

// The line that tells of a written document (a .kml file): "roads.shp -> OUTPUT: 2 placemarks,
// 404 bytes", from the file that is there. For the tests whose subject is another.
std::string Written(const std::string& input, const std::string& output);

// Copies the bundled sample name's .shp, .shx and .dbf into folder under their own names.
void CopySample(const std::string& name, const std::filesystem::path& folder);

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
