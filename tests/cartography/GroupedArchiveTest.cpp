// An archive whose document has a folder for each of many values compresses about as well as
// the same placemarks without folders: the folders' small pieces are compressed together in
// the document's order, not one by one.

#include <gtest/gtest.h>
#include <shapefil.h>

#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cartography/Cartography.h"
#include "cartography/GroupedOutput.h"
#include "engine/Engine.h"
#include "engine/FileSink.h"
#include "fullkml/FullKmlFormat.h"
#include "kmz/KmzEncoder.h"
#include "kmz/KmzSink.h"
#include "tests/kmz/ZipReadBack.h"
#include "tests/support/DbfFixtures.h"
#include "tests/support/ShapeFixtures.h"
#include "tests/support/TempDir.h"

using namespace cartography;

namespace {

// Converts one shapefile to an archive twice, once with a folder for each value of a field and
// once without folders, and compares how well the two documents compress. The fixture writes the
// lines and their table, and Convert wires the format, encoder and sink for either run and returns
// both sizes. The test compares ratios of document to archive size, since the folders make one
// document longer than the other.
constexpr int kRecords = 6000;
constexpr std::time_t kArchiveTime = 1700000000;

class GroupedArchive : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::WriteShapefile(m_dir.File("lines.shp"), SHPT_ARC,
                                    testsupport::MakeLineShapes(kRecords, 3));
        std::vector<testsupport::DbfRow> rows;
        for (int r = 0; r < kRecords; ++r) {
            // Every name is different, so grouping by NAME gives 6000 folders of one placemark
            // each, the smallest pieces possible.
            rows.push_back({"line " + std::to_string(r)});
        }
        testsupport::WriteDbf(m_dir.File("lines.dbf"), {{"NAME", 'C', 12, 0}}, rows);
    }

    struct Sizes {
        std::uintmax_t archive = 0;
        std::uint64_t document = 0;
    };

    // folderBy: the field of the folders, or "" for none.
    Sizes Convert(const std::string& folderBy, const std::string& name) {
        fullkml::FullKmlSettings settings;
        settings.nameFromNameField = true;
        settings.target.archive = true;
        CartographySettings map;
        map.folderBy = folderBy;
        auto cartography = std::make_shared<CCartography>(map);
        // HasFolders decides the styling here and the encoder and sink below. The three choices
        // belong together: the grouped sink is built around the grouped encoder.
        if (map.HasFolders()) {
            settings.styling = cartography;
        }
        fullkml::CFullKmlFormat format(settings);
        kmz::CKmzEncoderFactory deflate;
        kmz::CKmzSinkFactory archive(kmz::kKmzDeflateLevel, kArchiveTime);
        CGroupedEncoderFactory grouped(&deflate);
        CGroupedSinkFactory sink(archive, *cartography, grouped);
        // Holds plain pointers to the locals above, which therefore have to outlive the
        // conversion.
        engine::EnginePlugins plugins;
        plugins.format = &format;
        // The two branches have unrelated pointer types, so one is cast to the interface to give
        // the conditional a common type.
        plugins.encoder =
            map.HasFolders() ? static_cast<engine::IChunkEncoderFactory*>(&grouped) : &deflate;
        plugins.sink =
            map.HasFolders() ? static_cast<engine::IOutputSinkFactory*>(&sink) : &archive;
        engine::EngineSettings engine;
        engine.workers = 3;
        const std::string out = m_dir.File(name);
        EXPECT_EQ(engine::ConvertWithEngine(m_dir.File("lines.shp"), out, engine, plugins).outcome,
                  engine::EngineOutcome::Completed);
        // Two separate readers check the archive, so a good ratio cannot come from a damaged file.
        const kmztest::ZipReport report = kmztest::ReadWithPython(out);
        EXPECT_EQ(report.crc, "ok");
        EXPECT_TRUE(kmztest::UnzipTestsClean(out));
        return {std::filesystem::file_size(out), report.size};
    }

    testsupport::TempDir m_dir;
};

TEST_F(GroupedArchive, AFolderForEachValueCompressesAsWellAsNoFolders) {
    const Sizes folders = Convert("NAME", "folders.kmz");
    const Sizes plain = Convert("", "plain.kmz");
    // Shows that the folders were really written; without them both runs would give the same
    // document and the comparison would prove nothing.
    ASSERT_GT(folders.document, plain.document);  // a folder around each placemark
    const double folderRatio =
        static_cast<double>(folders.document) / static_cast<double>(folders.archive);
    // A higher ratio is better. If the plain archive reaches 10, the one with folders has to
    // exceed 8.
    const double plainRatio =
        static_cast<double>(plain.document) / static_cast<double>(plain.archive);
    // Each folder deflated alone gave about a quarter of the ratio.
    EXPECT_GT(folderRatio, 0.8 * plainRatio) << folderRatio << " against " << plainRatio;
}

}  // namespace
