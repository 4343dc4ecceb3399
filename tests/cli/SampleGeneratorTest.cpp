#include <gtest/gtest.h>

#include "tests/cli/RunProgram.h"
#include "tests/support/TempDir.h"

namespace {

TEST(SampleGenerator, ReproducesTheBundledSampleByteForByte) {
    testsupport::TempDir dir;
    const auto run =
        clitest::RunProgram(SENDARO_MAKE_SAMPLE_BIN, {dir.Path().string()}, dir.Path().string());
    ASSERT_EQ(run.status, 0) << run.err;
    for (const char* name : {"seoul-bridges", "seoul-palaces"}) {
        for (const char* ext : {".shp", ".shx", ".dbf", ".prj"}) {
            const std::string file = std::string(name) + ext;
            EXPECT_EQ(testsupport::ReadFileBytes(dir.File(file)),
                      testsupport::ReadFileBytes(std::string(SENDARO_SAMPLES_DIR) + "/" + file))
                << file;
        }
    }
}

}  // namespace
