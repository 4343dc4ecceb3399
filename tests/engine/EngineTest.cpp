#include "engine/Engine.h"

#include <gtest/gtest.h>
#include <shapefil.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "convert/ConvertShpToKml.h"
#include "engine/FileSink.h"
#include "tests/engine/EngineTestFiles.h"
#include "tests/support/ShapeFixtures.h"
#include "tests/support/TempDir.h"

namespace {

using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteShapefile;

std::vector<std::string> ConverterMessages(const std::string& shp, const std::string& kml) {
    std::vector<std::string> shown;
    ConvertShpToKml(shp, kml, [&](const std::string& text) { shown.push_back(text); });
    return shown;
}

TEST(Engine, WritesTheConvertersDocumentOfALineFile) {
    TempDir dir;
    const std::string shp = dir.File("roads.shp");
    WriteShapefile(shp, SHPT_ARC, enginetest::MixedLineShapes(40, 300));
    ASSERT_EQ(ConverterMessages(shp, dir.File("reference.kml")),
              std::vector<std::string>{"Completed"});
    const engine::EngineReport report = engine::ConvertWithEngine(shp, dir.File("engine.kml"));
    EXPECT_EQ(report.outcome, engine::EngineOutcome::Completed);
    EXPECT_EQ(report.skippedRecords, 0);
    EXPECT_EQ(ReadFileBytes(dir.File("engine.kml")), ReadFileBytes(dir.File("reference.kml")));
}

// The refusals and failures that end a conversion, each as ConvertShpToKml tells it.
TEST(Engine, RefusesWhatTheConverterRefusesWithTheSameReasons) {
    TempDir dir;
    WriteShapefile(dir.File("lines.shp"), SHPT_ARC, testsupport::MakeLineShapes(3));
    WriteShapefile(dir.File("multi.shp"), SHPT_MULTIPOINT, {{{Point{1, 2}, Point{3, 4}}}});
    WriteShapefile(dir.File("noindex.shp"), SHPT_ARC, testsupport::MakeLineShapes(2));
    std::filesystem::remove(dir.File("noindex.shx"));
    std::filesystem::copy_file(dir.File("lines.shp"), dir.File("mixed.Shp"));
    std::filesystem::create_directory(dir.File("folder.shp"));
    struct Case {
        std::string input;
        std::string output;
        engine::EngineOutcome outcome;
    };
    const Case cases[] = {
        {dir.File("absent.shp"), dir.File("out.kml"), engine::EngineOutcome::InputNotFound},
        {dir.File("multi.shp"), dir.File("out.kml"), engine::EngineOutcome::InputNotReadable},
        {dir.File("noindex.shp"), dir.File("out.kml"), engine::EngineOutcome::InputNotReadable},
        {dir.File("mixed.Shp"), dir.File("out.kml"), engine::EngineOutcome::InputNotReadable},
        {dir.File("folder.shp"), dir.File("out.kml"), engine::EngineOutcome::InputNotReadable},
        {dir.File("lines.shp"), dir.File("missing/out.kml"),
         engine::EngineOutcome::OutputNotWritten},
        {dir.File("lines.shp"), dir.File("lines.shx"), engine::EngineOutcome::OutputNotWritten},
    };
    const std::string index = ReadFileBytes(dir.File("lines.shx"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input + " -> " + c.output);
        const engine::EngineReport report = engine::ConvertWithEngine(c.input, c.output);
        EXPECT_EQ(report.outcome, c.outcome);
        const report::ConversionReport reference = ConvertShapefile(c.input, c.output);
        EXPECT_EQ(report.outcome, reference.outcome);
        EXPECT_EQ(report.reason, reference.reason);
        EXPECT_FALSE(std::filesystem::exists(dir.File("out.kml")));
    }
    EXPECT_EQ(ReadFileBytes(dir.File("lines.shx")), index);
}

// A sink that cuts the input short once the header is out, while the reader, held back by
// the two chunks in flight, has read only the start of the file.
class CTruncatingSinkFactory final : public engine::IOutputSinkFactory {
public:
    explicit CTruncatingSinkFactory(std::string shp) : m_strShp(std::move(shp)) {}

    std::unique_ptr<engine::IOutputSink> NewSink() override {
        struct Sink final : engine::IOutputSink {
            std::unique_ptr<engine::IOutputSink> plain;
            std::string shp;
            bool truncated = false;
            bool Open(const std::string& path) override { return plain->Open(path); }
            bool Write(const engine::EncodedChunk& chunk) override {
                if (!truncated) {
                    truncated = true;
                    std::filesystem::resize_file(shp, 200);
                }
                return plain->Write(chunk);
            }
            bool Commit() override { return plain->Commit(); }
            void Abandon() override { plain->Abandon(); }
        };
        auto sink = std::make_unique<Sink>();
        sink->plain = m_plain.NewSink();
        sink->shp = m_strShp;
        return sink;
    }

private:
    engine::CFileSinkFactory m_plain;
    std::string m_strShp;
};

TEST(Engine, InputThatShrinksWhileReadIsNotReadableAndLeavesNoDocument) {
    TempDir dir;
    const std::string shp = dir.File("big.shp");
    // Well past the reader's read-ahead window.
    WriteShapefile(shp, SHPT_ARC, testsupport::MakeLineShapes(4000, 40));
    ASSERT_GT(std::filesystem::file_size(shp), 2u << 20);
    CTruncatingSinkFactory sinks(shp);
    engine::EnginePlugins plugins;
    plugins.sink = &sinks;
    const engine::EngineReport report =
        engine::ConvertWithEngine(shp, dir.File("out.kml"), {1, 4096, 2}, plugins);
    EXPECT_EQ(report.outcome, engine::EngineOutcome::InputNotReadable);
    EXPECT_NE(report.reason.find("shorter"), std::string::npos) << report.reason;
    EXPECT_FALSE(std::filesystem::exists(dir.File("out.kml")));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 2);
}

TEST(Engine, ReportsProgressByShpBytesUpToTheWholeFile) {
    TempDir dir;
    const std::string shp = dir.File("lines.shp");
    WriteShapefile(shp, SHPT_ARC, testsupport::MakeLineShapes(500, 20));
    std::vector<std::uint64_t> seen;
    std::uint64_t all = 0;
    engine::ConvertWithEngine(shp, dir.File("out.kml"), {2, 2048, 0}, {},
                              [&](std::uint64_t done, std::uint64_t total) {
                                  seen.push_back(done);
                                  all = total;
                              });
    ASSERT_GT(seen.size(), 10u);
    EXPECT_EQ(all, std::filesystem::file_size(shp));
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.back(), all);
}

}  // namespace
