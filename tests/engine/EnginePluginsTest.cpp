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

// Writes "record <index> <row>" and one "x y" line per vertex, parts as "[" and "]"; the
// records in order when one is given.
class CListingFormat final : public engine::IDocumentFormat {
public:
    CListingFormat() = default;
    explicit CListingFormat(std::vector<std::int32_t> order) : m_order(std::move(order)) {}

    engine::FormatNeeds Needs() const override {
        engine::FormatNeeds needs{true, false, true};
        needs.recordOrder = !m_order.empty();
        return needs;
    }
    std::vector<std::int32_t> RecordOrder() override {
        m_bOrderAsked = true;
        return m_order;
    }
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
    std::vector<std::int32_t> m_order;
    bool m_bOrderAsked = false;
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
    explicit CMarkingEncoderFactory(std::size_t preferredChunkBytes = 0)
        : m_nPreferred(preferredChunkBytes) {}
    std::size_t PreferredChunkBytes() const override { return m_nPreferred; }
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

private:
    std::size_t m_nPreferred;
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

// The listing of each record, by record number, from a document of CListingFormat.
std::map<int, std::string> ListedRecords(const std::string& listing) {
    std::map<int, std::string> records;
    for (std::size_t at = listing.find("record "); at != std::string::npos;) {
        const std::size_t next = listing.find("record ", at + 1);
        const std::size_t end = next == std::string::npos ? listing.rfind("footer") : next;
        records[std::stoi(listing.substr(at + 7))] = listing.substr(at, end - at);
        at = next;
    }
    return records;
}

// Lines of 12 records, one of them cut into pieces of chunks, with a table that ends two rows
// before the shapes.
void WriteLinesWithShortTable(const TempDir& dir) {
    std::vector<testsupport::Shape> lines;
    std::vector<testsupport::DbfRow> rows;
    for (int r = 0; r < 12; ++r) {
        testsupport::Part part;
        for (int v = 0; v < (r == 6 ? 300 : 2 + r % 3); ++v) {
            part.push_back(Point{r + v * 0.001, v * 0.002});
        }
        lines.push_back({part});
        if (r < 10) {
            std::string name = "n";
            name += std::to_string(r);
            rows.push_back({name});
        }
    }
    testsupport::WriteShapefile(dir.File("lines.shp"), SHPT_ARC, lines);
    testsupport::WriteDbf(dir.File("lines.dbf"), {{"NAME", 'C', 4, 0}}, rows);
}

// A conversion that leaves the chunk size to the engine cuts at the size its encoder prefers,
// or at the default; a size the settings give wins over the encoder's.
TEST(EnginePlugins, ChunksTakeTheEncodersSizeUnlessTheSettingsGiveOne) {
    TempDir dir;
    WriteLinesWithShortTable(dir);
    const auto cut = [&](std::size_t preferred, std::size_t chunkBytes) {
        CListingFormat format;
        CMarkingEncoderFactory marking(preferred);
        const engine::EnginePlugins plugins{&format, nullptr, &marking, nullptr};
        EXPECT_EQ(engine::ConvertWithEngine(dir.File("lines.shp"), dir.File("out.txt"),
                                            {2, chunkBytes, 0}, plugins)
                      .outcome,
                  engine::EngineOutcome::Completed);
        return ReadFileBytes(dir.File("out.txt"));
    };
    const std::string small = cut(0, 200);
    const std::string whole = cut(0, 1 << 20);
    ASSERT_NE(small, whole);
    EXPECT_EQ(cut(200, 0), small);
    EXPECT_EQ(cut(200, 1 << 20), whole);
    EXPECT_EQ(cut(0, 0), cut(0, engine::kDefaultChunkBytes));
}

// Records in another order than the file's come in that order, each with its own row (none
// past the table's end) and its vertices, whatever the chunks and the workers; pieces of a
// large record stay together.
TEST(EnginePlugins, RecordsComeInTheFormatsOrderWithTheirRows) {
    TempDir dir;
    WriteLinesWithShortTable(dir);
    CListingFormat inFileOrder;
    engine::EnginePlugins plugins{&inFileOrder, nullptr, nullptr, nullptr};
    ASSERT_EQ(engine::ConvertWithEngine(dir.File("lines.shp"), dir.File("file.txt"),
                                        {1, 1 << 16, 0}, plugins)
                  .outcome,
              engine::EngineOutcome::Completed);
    const std::map<int, std::string> listed = ListedRecords(ReadFileBytes(dir.File("file.txt")));
    ASSERT_EQ(listed.size(), 12u);
    EXPECT_NE(listed.at(3).find("row ' n3  '"), std::string::npos);
    EXPECT_NE(listed.at(11).find("row ''"), std::string::npos);

    const std::vector<std::int32_t> order = {11, 0, 5, 6, 7, 2, 9, 10, 1, 3, 4, 8};
    std::string expected = "header\n";
    for (const std::int32_t record : order) {
        expected += listed.at(record);
    }
    expected += "footer";
    for (const auto& [workers, chunkBytes] :
         {std::pair{1u, 1 << 16}, std::pair{3u, 100}, std::pair{2u, 1000}}) {
        SCOPED_TRACE(chunkBytes);
        CListingFormat format(order);
        plugins.format = &format;
        const engine::EngineReport report =
            engine::ConvertWithEngine(dir.File("lines.shp"), dir.File("ordered.txt"),
                                      {workers, static_cast<std::size_t>(chunkBytes), 0}, plugins);
        EXPECT_EQ(report.outcome, engine::EngineOutcome::Completed);
        EXPECT_TRUE(format.m_bOrderAsked);
        EXPECT_EQ(ReadFileBytes(dir.File("ordered.txt")), expected);
    }
}

// An index in which two records share bytes keeps the file's order, so that the same record
// is found damaged as ever; an order that does not list every record once is refused.
TEST(EnginePlugins, RecordsKeepTheFileOrderWhereTheOrderWouldChangeWhatIsRead) {
    TempDir dir;
    WriteLinesWithShortTable(dir);
    const std::string index = ReadFileBytes(dir.File("lines.shx"));
    std::string shared = index;
    // Record 5's entry points at record 4's bytes.
    shared.replace(100 + 5 * 8, 8, index.substr(100 + 4 * 8, 8));
    testsupport::WriteFileBytes(dir.File("lines.shx"), shared);
    std::vector<std::int32_t> reversed;
    for (std::int32_t r = 11; r >= 0; --r) {
        reversed.push_back(r);
    }
    CListingFormat inFileOrder;
    CListingFormat format(reversed);
    std::string listings[2];
    for (CListingFormat* each : {&inFileOrder, &format}) {
        engine::EnginePlugins plugins{each, nullptr, nullptr, nullptr};
        const engine::EngineReport report = engine::ConvertWithEngine(
            dir.File("lines.shp"), dir.File("out.txt"), {2, 100, 0}, plugins);
        EXPECT_EQ(report.outcome, engine::EngineOutcome::CompletedWithSkippedRecords);
        EXPECT_EQ(report.skippedRecords, 1);
        listings[each == &format] = ReadFileBytes(dir.File("out.txt"));
    }
    EXPECT_FALSE(format.m_bOrderAsked);
    EXPECT_EQ(listings[1], listings[0]);
    EXPECT_EQ(ListedRecords(listings[0]).count(5), 0u);

    testsupport::WriteFileBytes(dir.File("lines.shx"), index);
    for (const std::vector<std::int32_t>& wrong :
         {std::vector<std::int32_t>{0, 1, 2}, std::vector<std::int32_t>(12, 3)}) {
        CListingFormat refused(wrong);
        engine::EnginePlugins plugins{&refused, nullptr, nullptr, nullptr};
        EXPECT_EQ(engine::ConvertWithEngine(dir.File("lines.shp"), dir.File("out.txt"), {}, plugins)
                      .outcome,
                  engine::EngineOutcome::OutputNotWritten);
    }
}

}  // namespace
