#include "kmz/KmzSink.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kmz/ChunkDeflater.h"
#include "kmz/KmzEncoder.h"
#include "tests/kmz/ZipReadBack.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

using namespace kmz;

namespace {

using kmztest::ReadWithPython;
using kmztest::UnzipTestsClean;
using kmztest::ZipReport;
using testsupport::FolderEntries;
using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

constexpr int kLevel = 1;
const std::string kOldContent(1000, 'o');

std::string DocumentLines(int first, int count) {
    std::string text;
    for (int i = first; i < first + count; ++i) {
        text += "            " + std::to_string(126 + i % 2) + "." +
                std::to_string(i * 7919LL % 1000000) + ",37." +
                std::to_string(i * 104729LL % 1000000) + "\r\n";
    }
    return text;
}

// Encodes one piece as a worker does.
engine::EncodedChunk Encoded(engine::IChunkEncoder& encoder, const std::string& piece) {
    engine::CByteBuffer formatted;
    formatted.Append(piece);
    engine::EncodedChunk chunk;
    encoder.Encode(formatted, engine::ChunkPlace{}, chunk);
    return chunk;
}

std::unique_ptr<engine::IOutputSink> OpenSink(const std::string& path) {
    auto sink = CKmzSinkFactory(kLevel).NewSink();
    return sink->Open(path) ? std::move(sink) : nullptr;
}

// Writes the pieces as chunks of doc.kml, as the engine's workers and writer do.
bool WriteKmz(const std::string& path, const std::vector<std::string>& pieces) {
    auto sink = OpenSink(path);
    if (sink == nullptr) {
        return false;
    }
    auto encoder = CKmzEncoderFactory(kLevel).NewEncoder();
    for (const std::string& piece : pieces) {
        if (!sink->Write(Encoded(*encoder, piece))) {
            sink->Abandon();
            return false;
        }
    }
    return sink->Commit();
}

std::uint32_t Le32(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        value = value << 8 | static_cast<unsigned char>(bytes.at(at + static_cast<std::size_t>(i)));
    }
    return value;
}

// Readers without Zip64 (libkml's) compare the first entry's local header with its central
// directory record: its CRC and its two 32-bit sizes must be the same there.
void ExpectLocalHeaderAgrees(const std::string& path) {
    const std::string bytes = ReadFileBytes(path);
    ASSERT_GE(bytes.size(), 22u);
    const std::size_t end = bytes.size() - 22;  // the end record, which has no comment
    ASSERT_EQ(Le32(bytes, end), 0x06054b50u);
    const std::size_t central = Le32(bytes, end + 16);
    ASSERT_EQ(Le32(bytes, central), 0x02014b50u);
    ASSERT_EQ(Le32(bytes, 0), 0x04034b50u);
    for (const std::size_t field : {0u, 4u, 8u}) {
        EXPECT_EQ(Le32(bytes, 14 + field), Le32(bytes, central + 16 + field)) << field;
    }
}

void ExpectArchiveHolds(const std::string& path, const std::string& document) {
    ExpectLocalHeaderAgrees(path);
    TempDir scratch;
    const std::string extracted = scratch.File("doc.kml");
    const ZipReport report = ReadWithPython(path, extracted);
    ASSERT_TRUE(report.read) << path;
    EXPECT_EQ(report.entries, std::vector<std::string>{"doc.kml"});
    EXPECT_EQ(report.crc, "ok");
    EXPECT_EQ(report.size, document.size());
    EXPECT_EQ(report.method, 8);  // deflate
    EXPECT_FALSE(report.zip64);
    EXPECT_TRUE(ReadFileBytes(extracted) == document) << "content differs";
    EXPECT_TRUE(UnzipTestsClean(path));
}

TEST(KmzSink, ArchiveHoldsTheDocumentAsDocKml) {
    const std::string small = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<kml/>\r\n";
    std::vector<std::string> many;
    for (int i = 0; i < 60; ++i) {
        many.push_back(DocumentLines(i * 2000, 2000));
    }
    const std::vector<std::pair<const char*, std::vector<std::string>>> cases = {
        {"small", {small}},
        {"empty", {}},
        {"many chunks", many},
    };
    for (const auto& [name, pieces] : cases) {
        SCOPED_TRACE(name);
        TempDir dir;
        const std::string path = dir.File("out.kmz");
        ASSERT_TRUE(WriteKmz(path, pieces));
        std::string document;
        for (const std::string& piece : pieces) {
            document += piece;
        }
        ExpectArchiveHolds(path, document);
        EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"out.kmz"});
    }
}

TEST(KmzSink, ReplacesAnExistingFileOnCommit) {
    TempDir dir;
    const std::string path = dir.File("out.kmz");
    WriteFileBytes(path, kOldContent);
    const std::string document = DocumentLines(0, 100);
    ASSERT_TRUE(WriteKmz(path, {document}));
    ExpectArchiveHolds(path, document);
}

// Sizes past 4 GiB need the Zip64 records. Zeros deflate to almost nothing, so one chunk
// written again and again makes such an entry from a few megabytes of archive.
TEST(KmzSink, EntryPastFourGibibytesHasZip64Sizes) {
    constexpr std::size_t kPiece = std::size_t{64} << 20;
    constexpr int kPieces = 65;
    TempDir dir;
    const std::string path = dir.File("big.kmz");
    {
        auto sink = OpenSink(path);
        ASSERT_NE(sink, nullptr);
        auto encoder = CKmzEncoderFactory(kLevel).NewEncoder();
        const engine::EncodedChunk chunk = Encoded(*encoder, std::string(kPiece, '\0'));
        for (int i = 0; i < kPieces; ++i) {
            ASSERT_TRUE(sink->Write(chunk));
        }
        ASSERT_TRUE(sink->Commit());
    }
    const ZipReport report = ReadWithPython(path);
    ASSERT_TRUE(report.read);
    EXPECT_EQ(report.entries, std::vector<std::string>{"doc.kml"});
    EXPECT_EQ(report.size, std::uint64_t{kPiece} * kPieces);
    EXPECT_TRUE(report.zip64);
    EXPECT_EQ(report.crc, "ok");
    // Testing would inflate the 4 GiB again, slowly; the listing shows unzip reads the sizes.
    const std::string listing = kmztest::UnzipListing(path);
    EXPECT_NE(listing.find(std::to_string(report.size) + "  "), std::string::npos) << listing;
}

TEST(KmzSinkFailure, FailedWriteLeavesNoPartialArchive) {
    constexpr rlim_t kFileSizeLimit = rlim_t{64} * 1024;
    std::vector<std::string> pieces;
    for (int i = 0; i < 20; ++i) {
        pieces.push_back(DocumentLines(i * 5000, 5000));  // about 4 MB, 1 MB deflated
    }
    for (const bool targetExists : {true, false}) {
        SCOPED_TRACE(targetExists ? "target exists" : "no target");
        TempDir dir;
        const std::string path = dir.File("out.kmz");
        if (targetExists) {
            WriteFileBytes(path, kOldContent);
        }
        const int result = testsupport::RunInChild(
            [&] { return testsupport::LimitFileSize(kFileSizeLimit) && WriteKmz(path, pieces); });
        EXPECT_EQ(result, testsupport::kChildFalse);
        if (targetExists) {
            EXPECT_EQ(ReadFileBytes(path), kOldContent);
            EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"out.kmz"});
        } else {
            EXPECT_TRUE(FolderEntries(dir.Path()).empty());
        }
    }
}

TEST(KmzSinkFailure, FullDeviceReportsFailure) {
    EXPECT_FALSE(WriteKmz("/dev/full", {DocumentLines(0, 100)}));
}

TEST(KmzSinkFailure, AbandonedArchiveLeavesTheOldFile) {
    TempDir dir;
    const std::string path = dir.File("out.kmz");
    WriteFileBytes(path, kOldContent);
    {
        auto sink = OpenSink(path);
        ASSERT_NE(sink, nullptr);
        auto encoder = CKmzEncoderFactory(kLevel).NewEncoder();
        ASSERT_TRUE(sink->Write(Encoded(*encoder, DocumentLines(0, 1000))));
        // Destroyed without Commit: an interrupted conversion.
    }
    EXPECT_EQ(ReadFileBytes(path), kOldContent);
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"out.kmz"});
}

// A plain chunk carries no CRC: the archive could not vouch for its entry.
TEST(KmzSinkFailure, ChunkWithoutCrcIsRefused) {
    TempDir dir;
    auto sink = OpenSink(dir.File("out.kmz"));
    ASSERT_NE(sink, nullptr);
    engine::CByteBuffer formatted;
    formatted.Append("<kml/>");
    engine::EncodedChunk plain;
    engine::CIdentityEncoder().Encode(formatted, engine::ChunkPlace{}, plain);
    EXPECT_FALSE(sink->Write(plain));
    sink->Abandon();
    EXPECT_TRUE(FolderEntries(dir.Path()).empty());
}

// The reason reaches the user's message as the system's error text.
TEST(KmzSinkFailure, FailuresTellTheSystemsReason) {
    TempDir dir;
    const struct {
        std::string path;
        int error;
    } cases[] = {{"/dev/full", ENOSPC}, {dir.File("missing/out.kmz"), ENOENT}};
    for (const auto& failure : cases) {
        SCOPED_TRACE(failure.path);
        auto sink = CKmzSinkFactory(kLevel).NewSink();
        bool written = sink->Open(failure.path);
        if (written) {
            auto encoder = CKmzEncoderFactory(kLevel).NewEncoder();
            written = sink->Write(Encoded(*encoder, DocumentLines(0, 100))) && sink->Commit();
        }
        EXPECT_FALSE(written);
        EXPECT_EQ(sink->ErrorNumber(), failure.error);
    }
}

TEST(KmzSinkFailure, UnwritablePathCreatesNothing) {
    TempDir dir;
    auto sink = CKmzSinkFactory(kLevel).NewSink();
    EXPECT_FALSE(sink->Open(dir.File("missing/out.kmz")));
    EXPECT_FALSE(sink->Commit());
    EXPECT_TRUE(FolderEntries(dir.Path()).empty());
}

}  // namespace
