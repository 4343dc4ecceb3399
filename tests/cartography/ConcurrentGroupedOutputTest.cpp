// The placemarks of a coloured document gathered into their class folders, whatever the
// workers and chunks: several workers and small chunks (a large line cut into pieces among
// them) give the document one worker gives, in a .kml and in a .kmz, each class's placemarks
// in file order inside its folder.

#include <gtest/gtest.h>
#include <shapefil.h>

#include <cstdlib>
#include <ctime>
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
#include "tests/engine/EngineTestFiles.h"
#include "tests/kmz/ZipReadBack.h"
#include "tests/support/DbfFixtures.h"
#include "tests/support/KmlValidator.h"
#include "tests/support/TempDir.h"

using namespace cartography;

namespace {

constexpr int kRecords = 1500;
constexpr std::time_t kArchiveTime = 1700000000;
const char* const kClasses[] = {"primary", "track", "motorway", ""};

class ConcurrentGroupedOutput : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::WriteShapefile(m_dir.File("roads.shp"), SHPT_ARC,
                                    enginetest::MixedLineShapes(kRecords, 20000));
        std::vector<testsupport::DbfRow> rows;
        for (int r = 0; r < kRecords; ++r) {
            std::string name = "r";
            name += std::to_string(r);
            rows.push_back({name, kClasses[r % 4]});
        }
        testsupport::WriteDbf(m_dir.File("roads.dbf"), {{"NAME", 'C', 8, 0}, {"CLASS", 'C', 10, 0}},
                              rows);
    }

    // kind: "plain" through the document's own file sink, "generic" through the sink over
    // another, "kmz" into an archive.
    std::string Convert(unsigned workers, const std::string& kind) {
        fullkml::FullKmlSettings settings;
        settings.nameFromNameField = true;
        CartographySettings map;
        map.colorBy = "CLASS";
        auto cartography = std::make_shared<CCartography>(map);
        settings.styling = cartography;
        settings.target.archive = kind == "kmz";
        fullkml::CFullKmlFormat format(settings);
        engine::CFileSinkFactory file;
        kmz::CKmzEncoderFactory deflate;
        // One time stamp, so that archives of the same document compare byte for byte.
        kmz::CKmzSinkFactory archive(kmz::kKmzDeflateLevel, kArchiveTime);
        CGroupedEncoderFactory encoder(kind == "kmz" ? &deflate : nullptr);
        CGroupedFileSinkFactory plain(*cartography);
        CGroupedSinkFactory generic(
            kind == "kmz" ? static_cast<engine::IOutputSinkFactory&>(archive) : file, *cartography,
            encoder);
        engine::EnginePlugins plugins;
        plugins.format = &format;
        plugins.encoder = &encoder;
        plugins.sink =
            kind == "plain" ? static_cast<engine::IOutputSinkFactory*>(&plain) : &generic;
        engine::EngineSettings engine;
        engine.workers = workers;
        engine.chunkBytes = 2048;
        const std::string out =
            m_dir.File(kind + std::to_string(workers) + (kind == "kmz" ? ".kmz" : ".kml"));
        EXPECT_EQ(engine::ConvertWithEngine(m_dir.File("roads.shp"), out, engine, plugins).outcome,
                  m_expected);
        if (kind != "kmz") {
            return testsupport::ReadFileBytes(out);
        }
        EXPECT_EQ(kmztest::ReadWithPython(out, out + ".kml").crc, "ok");
        return testsupport::ReadFileBytes(out + ".kml");
    }

    testsupport::TempDir m_dir;
    engine::EngineOutcome m_expected = engine::EngineOutcome::Completed;
};

TEST_F(ConcurrentGroupedOutput, EveryWayGivesOneDocumentWithEachClassInItsFolder) {
    const std::string one = Convert(1, "plain");
    EXPECT_EQ(Convert(4, "plain"), one);
    EXPECT_EQ(Convert(4, "generic"), one);
    EXPECT_EQ(Convert(3, "kmz"), one);
    // The archive's own bytes do not depend on the workers either.
    EXPECT_EQ(Convert(1, "kmz"), one);
    EXPECT_EQ(testsupport::ReadFileBytes(m_dir.File("kmz1.kmz")),
              testsupport::ReadFileBytes(m_dir.File("kmz3.kmz")));

    // Folders in class order (motorway, primary, track, then empty values), each holding its
    // records in file order.
    std::size_t at = 0;
    for (const int first : {2, 0, 1, 3}) {
        const std::string name = kClasses[first][0] == '\0' ? "(no value)" : kClasses[first];
        at = one.find("<Folder><name>" + name + "</name>", at);
        ASSERT_NE(at, std::string::npos) << name;
        for (int r = first; r < kRecords; r += 4) {
            const std::size_t placemark = one.find("<name>r" + std::to_string(r) + "</name>", at);
            ASSERT_NE(placemark, std::string::npos) << r;
            ASSERT_LT(placemark, one.find("</Folder>", at)) << r;
            at = placemark;
        }
    }
    EXPECT_EQ(one.find('\x01'), std::string::npos);
    // The pieces of the large line stay together: the document is well-formed and valid.
    const std::string validator = testsupport::KmlValidator();
    if (validator.empty()) {
        GTEST_SKIP() << "the document was not checked against the schema: "
                     << testsupport::kNoKmlValidator;
    }
    const std::string command = validator + " '" + m_dir.File("plain1.kml") + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

// An index in which two records share bytes keeps the records in the file's order: the
// folders after the first then wait in the spool, and still come whole and in their place, in
// a .kml and in an archive.
TEST_F(ConcurrentGroupedOutput, FoldersComeWholeFromTheSpoolToo) {
    const std::string expected = Convert(2, "plain");
    std::string index = testsupport::ReadFileBytes(m_dir.File("roads.shx"));
    // Record 9's entry points at record 8's bytes: record 9 is left out as damaged.
    index.replace(100 + 9 * 8, 8, index.substr(100 + 8 * 8, 8));
    testsupport::WriteFileBytes(m_dir.File("roads.shx"), index);
    m_expected = engine::EngineOutcome::CompletedWithSkippedRecords;
    const std::string spooled = Convert(4, "plain");
    EXPECT_EQ(Convert(1, "generic"), spooled);
    EXPECT_EQ(Convert(3, "kmz"), spooled);
    // The same document but for the damaged record's placemark.
    const std::size_t at = expected.find("<Placemark>\r\n<name>r9</name>");
    ASSERT_NE(at, std::string::npos);
    const std::size_t end = expected.find("</Placemark>\r\n", at) + 14;
    EXPECT_EQ(spooled, expected.substr(0, at) + expected.substr(end));
}

}  // namespace
