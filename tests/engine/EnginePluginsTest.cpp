// The extension points, exercised by plug-ins of the tests' own: what a formatter is given,
// the transform's place before it, the encoder's view of chunk places and the sink's order.

#include <gtest/gtest.h>
#include <shapefil.h>

#include <atomic>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "tests/support/DbfFixtures.h"
#include "tests/support/ShapeFixtures.h"
#include "tests/support/TempDir.h"

namespace {

using testsupport::ReadFileBytes;
using testsupport::TempDir;

// Writes "record <index> <row>" and one "x y" line per vertex, parts as "[" and "]".
class CListingFormat final : public engine::IDocumentFormat {
public:
    engine::FormatNeeds Needs() const override { return {true, false, true}; }
    bool Prepare(const engine::SourceInfo& source, std::string& /*reason*/) override {
        m_source = source;
        return true;
    }
    std::unique_ptr<engine::IRecordFormatter> NewFormatter() override {
        struct Formatter final : engine::IRecordFormatter {
            std::atomic<int>* records;
            void Header(engine::CByteBuffer& out) override { out.Append("header\n"); }
            void BeginRecord(const engine::RecordView& r, engine::CByteBuffer& out) override {
                ++*records;
                // Appended piece by piece: GCC 12's -Wrestrict misreads operator+ chains on
                // literals in optimised builds.
                out.Append("record ");
                out.Append(std::to_string(r.index));
                out.Append(" type ");
                out.Append(std::to_string(r.shapeType));
                out.Append(" row '");
                out.Append(r.dbfRow);
                out.Append("'\n");
            }
            void BeginPart(const engine::RecordView&, const engine::PartView& part,
                           engine::CByteBuffer& out) override {
                out.Append("[");
                out.Append(std::to_string(part.index));
                out.Append("\n");
            }
            void Vertices(const engine::VertexBatch& batch, engine::CByteBuffer& out) override {
                for (int i = 0; i < batch.count; ++i) {
                    out.Append(std::to_string(batch.x[i]) + " " + std::to_string(batch.y[i]) +
                               "\n");
                }
            }
            void EndPart(engine::CByteBuffer& out) override { out.Append("]\n"); }
            void EndRecord(engine::CByteBuffer& /*out*/) override {}
            void Footer(engine::CByteBuffer& out) override { out.Append("footer"); }
        };
        auto formatter = std::make_unique<Formatter>();
        formatter->records = &m_records;
        return formatter;
    }
    void AddNotes(std::vector<std::string>& notes) const override {
        notes.push_back(std::to_string(m_records.load()) + " records from " +
                        std::to_string(m_source.recordCount));
    }

    engine::SourceInfo m_source;
    std::atomic<int> m_records{0};
};

// Moves every point by (+1000, -1000) and counts points with x above 2000 as failed.
class CShiftFactory final : public engine::IVertexTransformFactory {
public:
    std::unique_ptr<engine::IVertexTransform> NewTransform(std::string& /*reason*/) override {
        struct Shift final : engine::IVertexTransform {
            std::size_t Transform(const engine::TransformBatch& batch) override {
                std::size_t failed = 0;
                for (std::size_t i = 0; i < batch.count; ++i) {
                    batch.x[i] += 1000;
                    batch.y[i] -= 1000;
                    failed += batch.x[i] > 2000 ? 1 : 0;
                }
                return failed;
            }
        };
        return std::make_unique<Shift>();
    }
    void AddNotes(std::uint64_t failed, std::vector<std::string>& notes) const override {
        notes.push_back(std::to_string(failed) + " failed");
    }
};

// Brackets every chunk with its place, so the document shows how it was cut.
class CMarkingEncoderFactory final : public engine::IChunkEncoderFactory {
public:
    std::unique_ptr<engine::IChunkEncoder> NewEncoder() override {
        struct Marking final : engine::IChunkEncoder {
            void Encode(engine::CByteBuffer& formatted, engine::ChunkPlace place,
                        engine::EncodedChunk& out) override {
                out.bytes.Clear();
                out.bytes.Append(place.first ? "<first>" : place.last ? "<last>" : "<chunk>");
                out.bytes.Append(formatted.View());
                out.rawSize = formatted.Size();
            }
        };
        return std::make_unique<Marking>();
    }
};

void WritePointsWithTable(const TempDir& dir) {
    testsupport::WriteShapefile(dir.File("pts.shp"), SHPT_POINT,
                                {{{Point{1, 2}}}, {{Point{3, 4}}}, {{Point{1500, 6}}}});
    testsupport::WriteDbf(dir.File("pts.dbf"), {{"NAME", 'C', 4, 0}}, {{"n0"}, {"n1"}, {"n2"}});
}

TEST(EnginePlugins, FormatterTransformEncoderAndNotesWorkTogether) {
    TempDir dir;
    WritePointsWithTable(dir);
    CListingFormat format;
    CShiftFactory shift;
    CMarkingEncoderFactory marking;
    engine::EnginePlugins plugins{&format, &shift, &marking, nullptr};
    const engine::EngineReport report =
        engine::ConvertWithEngine(dir.File("pts.shp"), dir.File("out.txt"), {2, 52, 0}, plugins);
    // The record whose vertex did not transform is left out.
    ASSERT_EQ(report.outcome, engine::EngineOutcome::CompletedWithSkippedRecords);
    EXPECT_EQ(report.skippedRecords, 1);
    EXPECT_EQ(report.untransformedRecords, 1);
    EXPECT_EQ(report.notes, (std::vector<std::string>{"2 records from 3", "1 failed"}));
    EXPECT_EQ(format.m_source.dbfPath, dir.File("pts.dbf"));
    EXPECT_EQ(ReadFileBytes(dir.File("out.txt")),
              "<first>header\n"
              "<chunk>record 0 type 1 row ' n0  '\n[-1\n1001.000000 -998.000000\n]\n"
              "<chunk>record 1 type 1 row ' n1  '\n[-1\n1003.000000 -996.000000\n]\n"
              "<chunk>"
              "<last>footer");
}

// Fails as an allocation does, on the records' chunks only, in whichever worker takes them.
class CFailingEncoderFactory final : public engine::IChunkEncoderFactory {
public:
    std::unique_ptr<engine::IChunkEncoder> NewEncoder() override {
        struct Failing final : engine::IChunkEncoder {
            void Encode(engine::CByteBuffer& formatted, engine::ChunkPlace place,
                        engine::EncodedChunk& out) override {
                if (!place.first && !place.last) {
                    throw std::bad_alloc();
                }
                out.bytes.Clear();
                out.bytes.Append(formatted.View());
                out.rawSize = formatted.Size();
            }
        };
        return std::make_unique<Failing>();
    }
};

TEST(EnginePlugins, AWorkerThatRunsOutOfMemoryLeavesTheOutputUnwrittenNotTheInputUnreadable) {
    TempDir dir;
    WritePointsWithTable(dir);
    testsupport::WriteFileBytes(dir.File("out.kml"), "an earlier document");
    CFailingEncoderFactory failing;
    engine::EnginePlugins plugins{nullptr, nullptr, &failing, nullptr};
    for (const unsigned workers : {1u, 3u}) {
        SCOPED_TRACE(workers);
        const engine::EngineReport report = engine::ConvertWithEngine(
            dir.File("pts.shp"), dir.File("out.kml"), {workers, 52, 0}, plugins);
        EXPECT_EQ(report.outcome, engine::EngineOutcome::OutputNotWritten);
        EXPECT_EQ(report.reason,
                  "cannot write " + dir.File("out.kml") + ": Cannot allocate memory");
        EXPECT_EQ(ReadFileBytes(dir.File("out.kml")), "an earlier document");
        EXPECT_EQ(testsupport::FolderEntries(dir.Path()),
                  (std::vector<std::string>{"out.kml", "pts.dbf", "pts.shp", "pts.shx"}));
    }
}

}  // namespace
