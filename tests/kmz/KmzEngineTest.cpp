#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "kmz/KmzOutput.h"
#include "tests/engine/EngineTestFiles.h"
#include "tests/kmz/ZipReadBack.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

using namespace kmz;

namespace {

using testsupport::FolderEntries;
using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

engine::EngineReport ConvertToKmz(const std::string& shp, const std::string& kmz,
                                  const engine::EngineSettings& settings) {
    KmzPlugins kmzPlugins;
    engine::EnginePlugins plugins;
    kmzPlugins.ApplyTo(plugins);
    return engine::ConvertWithEngine(shp, kmz, settings, plugins);
}

// The archive's doc.kml is the plain document, byte for byte, whether it is one chunk or many
// compressed on several workers.
TEST(ConcurrentKmzEngine, DocKmlIsThePlainDocument) {
    struct Case {
        const char* name;
        int records;
        int largeVertices;
        engine::EngineSettings settings;
    };
    const std::vector<Case> cases = {
        {"one record", 1, 3, {}},
        {"many chunks on four workers", 600, 20000, {.workers = 4, .chunkBytes = 4096}},
        {"the archive's own chunks on three workers", 600, 20000, {.workers = 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string shp = dir.File("lines.shp");
        testsupport::WriteShapefile(shp, SHPT_ARC,
                                    enginetest::MixedLineShapes(c.records, c.largeVertices));
        const std::string kml = dir.File("lines.kml");
        const std::string kmz = dir.File("lines.kmz");
        ASSERT_EQ(engine::ConvertWithEngine(shp, kml, c.settings).outcome,
                  engine::EngineOutcome::Completed);
        ASSERT_EQ(ConvertToKmz(shp, kmz, c.settings).outcome, engine::EngineOutcome::Completed);

        const std::string extracted = dir.File("extracted.kml");
        const kmztest::ZipReport report = kmztest::ReadWithPython(kmz, extracted);
        ASSERT_TRUE(report.read);
        EXPECT_EQ(report.entries, std::vector<std::string>{"doc.kml"});
        EXPECT_EQ(report.crc, "ok");
        const std::string document = ReadFileBytes(kml);
        EXPECT_EQ(report.size, document.size());
        EXPECT_TRUE(ReadFileBytes(extracted) == document) << "doc.kml differs from the .kml";
        EXPECT_TRUE(kmztest::UnzipTestsClean(kmz));
    }
}

// The chunks are cut by bytes and deflated on their own, so that the archive, time stamp
// aside, is the same whichever workers took them.
TEST(ConcurrentKmzEngine, ArchiveIsTheSameOnAnyWorkers) {
    TempDir dir;
    const std::string shp = dir.File("lines.shp");
    testsupport::WriteShapefile(shp, SHPT_ARC, enginetest::MixedLineShapes(3000, 40000));
    const auto archive = [&](unsigned workers) {
        CKmzEncoderFactory encoder;
        CKmzSinkFactory sink(kKmzDeflateLevel, std::time_t{1700000000});
        const engine::EnginePlugins plugins{nullptr, nullptr, &encoder, &sink};
        const std::string kmz = dir.File("lines" + std::to_string(workers) + ".kmz");
        EXPECT_EQ(engine::ConvertWithEngine(shp, kmz, {.workers = workers}, plugins).outcome,
                  engine::EngineOutcome::Completed);
        return ReadFileBytes(kmz);
    };
    const std::string one = archive(1);
    EXPECT_FALSE(one.empty());
    for (const unsigned workers : {2u, 5u}) {
        EXPECT_TRUE(archive(workers) == one) << workers << " workers";
    }
}

TEST(KmzEngine, FailedArchiveLeavesThePreviousFile) {
    constexpr rlim_t kFileSizeLimit = rlim_t{16} * 1024;
    TempDir dir;
    const std::string shp = dir.File("lines.shp");
    testsupport::WriteShapefile(shp, SHPT_ARC, enginetest::MixedLineShapes(3000, 50000));
    const std::string kmz = dir.File("lines.kmz");
    const std::string old = "an older archive";
    WriteFileBytes(kmz, old);
    const auto before = FolderEntries(dir.Path());
    const int result = testsupport::RunInChild([&] {
        return testsupport::LimitFileSize(kFileSizeLimit) &&
               ConvertToKmz(shp, kmz, {.workers = 2, .chunkBytes = 4096}).outcome ==
                   engine::EngineOutcome::OutputNotWritten;
    });
    EXPECT_EQ(result, testsupport::kChildTrue);
    EXPECT_EQ(ReadFileBytes(kmz), old);
    EXPECT_EQ(FolderEntries(dir.Path()), before);
}

}  // namespace
