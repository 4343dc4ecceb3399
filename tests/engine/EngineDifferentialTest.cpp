#include "fuzz/EngineDifferential.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/ScratchDir.h"
#include "fuzz/ShapefileBundle.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& path) {
    std::string bytes;
    EXPECT_TRUE(fuzzsupport::ReadBytes(path.string(), bytes)) << path;
    return bytes;
}

TEST(EngineDifferential, EveryCorpusBundleConvertsAlikeBothWays) {
    const fs::path corpus = fs::path(SENDARO_SOURCE_DIR) / "fuzz/corpus/shapefile";
    const auto names = testsupport::FolderEntries(corpus);
    ASSERT_GT(names.size(), 50u);
    for (const std::string& name : names) {
        const fs::path file = corpus / name;
        const std::string bytes = Read(file);
        const auto bundle = fuzzsupport::SplitShapefileBundle(
            reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        EXPECT_EQ(fuzzsupport::CompareEngineWithConverter(bundle), "") << file.filename();
    }
}

TEST(EngineDifferential, EverySampleConvertsAlikeBothWays) {
    int samples = 0;
    const fs::path folder = fs::path(SENDARO_SOURCE_DIR) / "samples";
    for (const std::string& name : testsupport::FolderEntries(folder)) {
        const fs::path file = folder / name;
        if (file.extension() != ".shp") {
            continue;
        }
        fs::path shx = file;
        fs::path dbf = file;
        const fuzzsupport::ShapefileBundle bundle{Read(file), Read(shx.replace_extension(".shx")),
                                                  Read(dbf.replace_extension(".dbf"))};
        EXPECT_EQ(fuzzsupport::CompareEngineWithConverter(bundle), "") << file.filename();
        ++samples;
    }
    EXPECT_EQ(samples, 2);
}

}  // namespace
