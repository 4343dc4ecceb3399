#include "kmz/KmzFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/kmz/ZipReadBack.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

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

// Writes the pieces as chunks of doc.kml, the last finishing the stream when asked.
bool WriteKmz(const std::string& path, const std::vector<std::string>& pieces, bool lastFinishes) {
    CKmzFile file;
    if (!file.Open(path, kLevel)) {
        return false;
    }
    CChunkDeflater deflater(kLevel);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const bool finishes = lastFinishes && i + 1 == pieces.size();
        DeflatedChunk chunk;
        if (!deflater.Deflate(pieces[i], finishes ? ChunkEnd::Finish : ChunkEnd::Flush, chunk) ||
            !file.Write(chunk)) {
            return false;
        }
    }
    return file.Commit();
}

void ExpectArchiveHolds(const std::string& path, const std::string& document) {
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

TEST(KmzFile, ArchiveHoldsTheDocumentAsDocKml) {
    const std::string small = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<kml/>\r\n";
    std::vector<std::string> many;
    for (int i = 0; i < 60; ++i) {
        many.push_back(DocumentLines(i * 2000, 2000));
    }
    struct Case {
        const char* name;
        std::vector<std::string> pieces;
        bool lastFinishes;
    };
    const std::vector<Case> cases = {
        {"small", {small}, true},
        {"small, ended by the archive", {small}, false},
        {"empty", {}, false},
        {"many chunks", many, true},
        {"many chunks, ended by the archive", many, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.File("out.kmz");
        ASSERT_TRUE(WriteKmz(path, c.pieces, c.lastFinishes));
        std::string document;
        for (const std::string& piece : c.pieces) {
            document += piece;
        }
        ExpectArchiveHolds(path, document);
        EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"out.kmz"});
    }
}

TEST(KmzFile, ReplacesAnExistingFileOnCommit) {
    TempDir dir;
    const std::string path = dir.File("out.kmz");
    WriteFileBytes(path, kOldContent);
    const std::string document = DocumentLines(0, 100);
    ASSERT_TRUE(WriteKmz(path, {document}, true));
    ExpectArchiveHolds(path, document);
}

// Sizes past 4 GiB need the Zip64 records. Zeros deflate to almost nothing, so one piece
// repeated makes such an entry from a few megabytes of archive.
TEST(KmzFile, EntryPastFourGibibytesHasZip64Sizes) {
    constexpr std::size_t kPiece = std::size_t{64} << 20;
    constexpr int kPieces = 65;
    TempDir dir;
    const std::string path = dir.File("big.kmz");
    {
        CKmzFile file;
        ASSERT_TRUE(file.Open(path, kLevel));
        CChunkDeflater deflater(kLevel);
        DeflatedChunk chunk;
        ASSERT_TRUE(deflater.Deflate(std::string(kPiece, '\0'), ChunkEnd::Flush, chunk));
        for (int i = 0; i < kPieces; ++i) {
            ASSERT_TRUE(file.Write(chunk));
        }
        ASSERT_TRUE(file.Commit());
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

TEST(KmzFileFailure, FailedWriteLeavesNoPartialArchive) {
    constexpr rlim_t kFileSizeLimit = 64 * 1024;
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
        const int result = testsupport::RunInChild([&] {
            return testsupport::LimitFileSize(kFileSizeLimit) && WriteKmz(path, pieces, true);
        });
        EXPECT_EQ(result, testsupport::kChildFalse);
        if (targetExists) {
            EXPECT_EQ(ReadFileBytes(path), kOldContent);
            EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"out.kmz"});
        } else {
            EXPECT_TRUE(FolderEntries(dir.Path()).empty());
        }
    }
}

TEST(KmzFileFailure, FullDeviceReportsFailure) {
    EXPECT_FALSE(WriteKmz("/dev/full", {DocumentLines(0, 100)}, true));
}

TEST(KmzFileFailure, AbandonedArchiveLeavesTheOldFile) {
    TempDir dir;
    const std::string path = dir.File("out.kmz");
    WriteFileBytes(path, kOldContent);
    {
        CKmzFile file;
        ASSERT_TRUE(file.Open(path, kLevel));
        CChunkDeflater deflater(kLevel);
        DeflatedChunk chunk;
        ASSERT_TRUE(deflater.Deflate(DocumentLines(0, 1000), ChunkEnd::Flush, chunk));
        ASSERT_TRUE(file.Write(chunk));
        // Destroyed without Commit: an interrupted conversion.
    }
    EXPECT_EQ(ReadFileBytes(path), kOldContent);
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"out.kmz"});
}

TEST(KmzFileFailure, PieceAfterTheFinalOneIsRefused) {
    TempDir dir;
    const std::string path = dir.File("out.kmz");
    CKmzFile file;
    ASSERT_TRUE(file.Open(path, kLevel));
    CChunkDeflater deflater(kLevel);
    DeflatedChunk chunk;
    ASSERT_TRUE(deflater.Deflate("end", ChunkEnd::Finish, chunk));
    EXPECT_TRUE(file.Write(chunk));
    EXPECT_FALSE(file.Write(chunk));
    EXPECT_FALSE(file.Commit());
    EXPECT_TRUE(FolderEntries(dir.Path()).empty());
}

TEST(KmzFileFailure, UnwritablePathCreatesNothing) {
    TempDir dir;
    CKmzFile file;
    EXPECT_FALSE(file.Open(dir.File("missing/out.kmz"), kLevel));
    EXPECT_FALSE(file.Commit());
    EXPECT_TRUE(FolderEntries(dir.Path()).empty());
}

}  // namespace
