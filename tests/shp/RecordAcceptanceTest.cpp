// Which records of a damaged shapefile are read: one table of damaged files, run against the
// shapefile layer's load and the engine's reader (whole records, and records cut into pieces),
// which must keep and skip the same records.

#include <gtest/gtest.h>
#include <shapefil.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "spatial/ShpFileLayer.h"
#include "spatial/ShpGeometry.h"
#include "tests/support/ShapeFixtures.h"
#include "tests/support/TempDir.h"

namespace {

using testsupport::MakeLineShapes;
using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;
using testsupport::WriteShapefile;

// Big-endian 32-bit words, as the .shx index and the record headers store offsets and lengths.
std::int32_t ReadBigEndian(const std::string& bytes, std::size_t at) {
    const auto b = [&](std::size_t k) { return static_cast<std::uint8_t>(bytes[at + k]); };
    return static_cast<std::int32_t>(std::uint32_t{b(0)} << 24 | std::uint32_t{b(1)} << 16 |
                                     std::uint32_t{b(2)} << 8 | std::uint32_t{b(3)});
}

void WriteBigEndian(std::string& bytes, std::size_t at, std::int32_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    for (int k = 0; k < 4; ++k) {
        bytes[at + static_cast<std::size_t>(k)] = static_cast<char>(v >> (24 - 8 * k) & 0xFF);
    }
}

constexpr std::size_t kHeaderBytes = 100;
constexpr std::size_t kIndexEntryBytes = 8;
// Offset in the .shp of a line record's vertex count, after the record header, shape type,
// bounds and part count.
constexpr std::size_t kPointCountOffset = 8 + 4 + 32 + 4;

struct IndexEntry {
    std::int32_t offsetWords;
    std::int32_t lengthWords;
};

// A line file of record copies of MakeLineShapes, its .shp and index open for damage; record
// i starts at (i, -i).
struct DamagedFile {
    std::string shpPath;
    std::string shxPath;
    std::string shp;
    std::vector<IndexEntry> index;

    std::size_t RecordAt(std::size_t record) const {
        return static_cast<std::size_t>(index[record].offsetWords) * 2;
    }
    // Record claims a million vertices, far more than its bytes hold.
    void ClaimMillionVertices(std::size_t record) {
        shp[RecordAt(record) + kPointCountOffset] = '\x40';
        shp[RecordAt(record) + kPointCountOffset + 1] = '\x42';
        shp[RecordAt(record) + kPointCountOffset + 2] = '\x0F';
    }
    // Record's own header gives the length of its index entry.
    void HeaderLengthAsIndex(std::size_t record) {
        WriteBigEndian(shp, RecordAt(record) + 4, index[record].lengthWords);
    }
    void Save() const {
        WriteFileBytes(shpPath, shp);
        std::string shx = ReadFileBytes(shxPath);
        for (std::size_t i = 0; i < index.size(); ++i) {
            const std::size_t at = kHeaderBytes + i * kIndexEntryBytes;
            WriteBigEndian(shx, at, index[i].offsetWords);
            WriteBigEndian(shx, at + 4, index[i].lengthWords);
        }
        WriteFileBytes(shxPath, shx);
    }
};

DamagedFile WriteLineFile(const TempDir& dir, int records, int vertices) {
    DamagedFile file{dir.File("lines.shp"), dir.File("lines.shx"), {}, {}};
    WriteShapefile(file.shpPath, SHPT_ARC, MakeLineShapes(records, vertices));
    file.shp = ReadFileBytes(file.shpPath);
    const std::string shx = ReadFileBytes(file.shxPath);
    for (std::size_t at = kHeaderBytes; at + kIndexEntryBytes <= shx.size();
         at += kIndexEntryBytes) {
        file.index.push_back(IndexEntry{ReadBigEndian(shx, at), ReadBigEndian(shx, at + 4)});
    }
    return file;
}

// Each record read: its number and the x of its first vertex, which tells the record whose
// bytes it holds.
using ReadRecords = std::set<std::pair<int, double>>;

struct Outcome {
    ReadRecords read;
    int skipped = 0;
};

Outcome LoadWithTheLayer(const std::string& path, int records) {
    CShpFileLayer layer("shp", path);
    EXPECT_TRUE(layer.Open(nullptr, nullptr, 0));
    std::vector<MSG> progress;
    struct Recorder : IMessageTarget {
        std::vector<MSG>* messages = nullptr;
        bool Post(UINT message, WPARAM wParam, LPARAM lParam) noexcept override {
            messages->push_back(MSG{this, message, wParam, lParam});
            return true;
        }
    } recorder;
    recorder.messages = &progress;
    Outcome outcome;
    const int loaded = layer.Load(nullptr, nullptr, &recorder, 0);
    // Skipped records still count towards progress.
    EXPECT_EQ(progress.size(), static_cast<std::size_t>(records));
    for (int i = 0; i < records; ++i) {
        if (const auto* shape = static_cast<const CShpGeometry*>(layer.GetFeature(i))) {
            Point first{};
            shape->GetPartPoint(0, 0, first);
            outcome.read.insert({i, first.x});
        }
    }
    EXPECT_EQ(static_cast<int>(outcome.read.size()), loaded);
    outcome.skipped = layer.GetSkippedRecordCount();
    return outcome;
}

// Lists each record the engine formats as "<record> <first x>".
class CFirstVertexFormat final : public engine::IDocumentFormat {
public:
    std::unique_ptr<engine::IRecordFormatter> NewFormatter() override {
        struct Formatter final : engine::IRecordFormatter {
            bool first = false;
            void Header(engine::CByteBuffer& /*out*/) override {}
            void BeginRecord(const engine::RecordView& r, engine::CByteBuffer& out) override {
                out.Append(std::to_string(r.index));
                first = true;
            }
            void BeginPart(const engine::RecordView&, const engine::PartView&,
                           engine::CByteBuffer&) override {}
            void Vertices(const engine::VertexBatch& batch, engine::CByteBuffer& out) override {
                if (first && batch.count > 0) {
                    out.Append(" " + std::to_string(std::lround(batch.x[0])) + "\n");
                    first = false;
                }
            }
            void EndPart(engine::CByteBuffer& /*out*/) override {}
            void EndRecord(engine::CByteBuffer& /*out*/) override {}
            void Footer(engine::CByteBuffer& /*out*/) override {}
        };
        return std::make_unique<Formatter>();
    }
};

Outcome ConvertWithTheEngine(const TempDir& dir, const std::string& path, std::size_t chunkBytes) {
    CFirstVertexFormat format;
    engine::EnginePlugins plugins{&format, nullptr, nullptr, nullptr};
    const engine::EngineReport report =
        engine::ConvertWithEngine(path, dir.File("listing.txt"), {2, chunkBytes, 0}, plugins);
    Outcome outcome;
    std::istringstream listing(ReadFileBytes(dir.File("listing.txt")));
    int record = 0;
    double x = 0;
    while (listing >> record >> x) {
        outcome.read.insert({record, x});
    }
    outcome.skipped = static_cast<int>(report.skippedRecords);
    return outcome;
}

TEST(RecordAcceptance, EveryReaderKeepsAndSkipsTheSameRecords) {
    // Index entries copied from others: new entry i takes the original entry order[i].
    const auto reorder = [](std::vector<int> order) {
        return [order](DamagedFile& file) {
            std::vector<IndexEntry> copied;
            for (const int from : order) {
                copied.push_back(file.index[static_cast<std::size_t>(from)]);
            }
            file.index = copied;
        };
    };
    struct Case {
        const char* name;
        int records;
        int vertices;
        std::function<void(DamagedFile&)> damage;
        ReadRecords read;
    };
    const Case cases[] = {
        {"a record claiming more vertices than it holds, and one cut short at the end",
         6,
         2,
         [](DamagedFile& file) {
             file.ClaimMillionVertices(2);
             file.shp.resize(file.RecordAt(5) + 20);
         },
         {{0, 0}, {1, 1}, {3, 3}, {4, 4}}},
        {"all entries point at the first record", 5, 40, reorder({0, 0, 0, 0, 0}), {{0, 0}}},
        {"entries written back to front",
         5,
         40,
         reorder({4, 3, 2, 1, 0}),
         {{0, 4}, {1, 3}, {2, 2}, {3, 1}, {4, 0}}},
        {"back to front, then repeats", 5, 40, reorder({4, 2, 0, 2, 4}), {{0, 4}, {1, 2}, {2, 0}}},
        {"ascending with one repeat",
         5,
         40,
         reorder({0, 1, 1, 3, 4}),
         {{0, 0}, {1, 1}, {3, 3}, {4, 4}}},
        // Entries back to front, all apart, except that the last claims a length running on
        // into the bytes of the record read before it, in its index entry and its own header.
        {"a record overlapping part of another",
         3,
         2,
         [](DamagedFile& file) {
             std::swap(file.index[0], file.index[2]);
             file.index[2].lengthWords = file.index[1].offsetWords - file.index[2].offsetWords + 8;
             file.HeaderLengthAsIndex(2);
         },
         {{0, 2}, {1, 1}}},
        // Only its own header's length is decoded, so record 1, right after it, does not
        // reuse its bytes.
        {"an index entry four bytes longer than its record",
         3,
         2,
         [](DamagedFile& file) { file.index[0].lengthWords += 2; },
         {{0, 0}, {1, 1}, {2, 2}}},
        // Record 0 is refused after its bytes, running over all of record 1, were read; record
        // 1 must not read them again.
        {"a damaged record over the bytes of the next",
         3,
         2,
         [](DamagedFile& file) {
             file.ClaimMillionVertices(0);
             file.index[0].lengthWords =
                 file.index[1].offsetWords + file.index[1].lengthWords - file.index[0].offsetWords;
             file.HeaderLengthAsIndex(0);
         },
         {{2, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        DamagedFile file = WriteLineFile(dir, c.records, c.vertices);
        c.damage(file);
        file.Save();
        const int skipped = c.records - static_cast<int>(c.read.size());

        const Outcome layer = LoadWithTheLayer(file.shpPath, c.records);
        EXPECT_EQ(layer.read, c.read);
        EXPECT_EQ(layer.skipped, skipped);
        // Records whole in a chunk, and every record cut into pieces of a few vertices.
        for (const std::size_t chunkBytes : {std::size_t{64} << 10, std::size_t{64}}) {
            SCOPED_TRACE(chunkBytes);
            const Outcome engine = ConvertWithTheEngine(dir, file.shpPath, chunkBytes);
            EXPECT_EQ(engine.read, c.read);
            EXPECT_EQ(engine.skipped, skipped);
        }
    }
}

}  // namespace
