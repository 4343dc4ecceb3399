#include "fuzz/EngineDifferential.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/ScratchDir.h"
#include "fuzz/ShapefileBundle.h"

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> FilesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::string Read(const fs::path& path) {
    std::string bytes;
    EXPECT_TRUE(fuzzsupport::ReadBytes(path.string(), bytes)) << path;
    return bytes;
}

TEST(EngineDifferential, EveryCorpusBundleConvertsAlikeBothWays) {
    const auto files = FilesIn(fs::path(SENDARO_SOURCE_DIR) / "fuzz/corpus/shapefile");
    ASSERT_GT(files.size(), 50u);
    for (const fs::path& file : files) {
        const std::string bytes = Read(file);
        const auto bundle = fuzzsupport::SplitShapefileBundle(
            reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        EXPECT_EQ(fuzzsupport::CompareEngineWithConverter(bundle), "") << file.filename();
    }
}

TEST(EngineDifferential, EverySampleConvertsAlikeBothWays) {
    int samples = 0;
    for (const fs::path& file : FilesIn(fs::path(SENDARO_SOURCE_DIR) / "samples")) {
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
