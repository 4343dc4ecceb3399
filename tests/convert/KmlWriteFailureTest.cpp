#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <thread>

#include "convert/KmlWriter.h"
#include "tests/convert/KmlTestStores.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

namespace {

using testsupport::FolderEntries;
using testsupport::kChildFalse;
using testsupport::kChildSetUpFailed;
using testsupport::kChildTrue;
using testsupport::LimitFileSize;
using testsupport::Part;
using testsupport::ReadFileBytes;
using testsupport::RunInChild;
using testsupport::Shape;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;
constexpr rlim_t kFileSizeLimit = rlim_t{64} * 1024;
const std::string kOldContent(1000, 'o');

// Root writes wherever it likes, so a test of permissions drops to an ordinary user.
bool BecomeOrdinaryUserIfRoot() {
    if (geteuid() != 0) {
        return true;
    }
    return setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0;
}

// About 440 KB of document, well past the file-size limit.
std::unique_ptr<kmltest::TestStore> LargeStore() {
    Part part;
    for (int i = 0; i < 20000; ++i) {
        part.push_back(Point{126.0 + i * 1e-5, 37.0 - i * 1e-5});
    }
    return kmltest::MakeStore({Shape{part}});
}

// A folder that the writing process may not create files in, holding a file it may write.
struct LockedFolder {
    LockedFolder() {
        fs::permissions(dir.Path(), fs::perms(0755));
        fs::create_directory(folder);
        WriteFileBytes(target, kOldContent);
        if (geteuid() == 0) {
            EXPECT_EQ(chown(target.c_str(), kNobody, kNobody), 0);
        } else {
            fs::permissions(folder, fs::perms(0555));
        }
    }
    TempDir dir;
    fs::path folder = dir.Path() / "locked";
    std::string target = (folder / "out.kml").string();
};

TEST(KmlWriteFailure, FileSizeLimitGivesFalseAndLeavesNoPartialDocument) {
    for (const bool targetExists : {true, false}) {
        TempDir dir;
        const std::string path = dir.File("out.kml");
        if (targetExists) {
            WriteFileBytes(path, kOldContent);
        }
        auto store = LargeStore();
        const int result = RunInChild(
            [&] { return LimitFileSize(kFileSizeLimit) && WriteKmlDocument(path, &store->store); });
        EXPECT_EQ(result, kChildFalse) << "target exists: " << targetExists;
        if (targetExists) {
            EXPECT_EQ(ReadFileBytes(path), kOldContent);
            EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"out.kml"});
        } else {
            EXPECT_TRUE(FolderEntries(dir.Path()).empty());
        }
    }
}

TEST(KmlWriteFailure, PathsThatCannotBeOpenedCreateNothing) {
    TempDir dir;
    fs::create_directory(dir.Path() / "folder");
    auto store = kmltest::WorkedExampleStore();
    for (const std::string& path :
         {std::string(), dir.File("missing/out.kml"), dir.File("folder"), dir.File("folder/")}) {
        EXPECT_FALSE(WriteKmlDocument(path, &store->store)) << "path '" << path << "'";
    }
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"folder"});
    EXPECT_TRUE(FolderEntries(dir.Path() / "folder").empty());
}

TEST(KmlWriteFailure, ReadOnlyTargetIsNotReplaced) {
    TempDir dir;
    fs::permissions(dir.Path(), fs::perms(0755));
    const fs::path folder = dir.Path() / "open";
    fs::create_directory(folder);
    fs::permissions(folder, fs::perms(0777));
    const std::string target = (folder / "out.kml").string();
    WriteFileBytes(target, kOldContent);
    fs::permissions(target, fs::perms(0444));
    auto store = kmltest::WorkedExampleStore();

    const int result = RunInChild(
        [&] { return BecomeOrdinaryUserIfRoot() && WriteKmlDocument(target, &store->store); });
    EXPECT_EQ(result, kChildFalse);
    EXPECT_EQ(ReadFileBytes(target), kOldContent);
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"out.kml"});
}

TEST(KmlWriteFailure, WritableFileInLockedFolderIsWrittenInPlace) {
    LockedFolder written;
    auto example = kmltest::WorkedExampleStore();
    EXPECT_EQ(RunInChild([&] {
                  return BecomeOrdinaryUserIfRoot() &&
                         WriteKmlDocument(written.target, &example->store);
              }),
              kChildTrue);
    EXPECT_EQ(ReadFileBytes(written.target), kmltest::kWorkedExampleKml);

    // Failing in place empties the file rather than leave a partial document.
    LockedFolder failed;
    auto large = LargeStore();
    EXPECT_EQ(RunInChild([&] {
                  return BecomeOrdinaryUserIfRoot() && LimitFileSize(kFileSizeLimit) &&
                         WriteKmlDocument(failed.target, &large->store);
              }),
              kChildFalse);
    EXPECT_EQ(ReadFileBytes(failed.target), "");
    EXPECT_EQ(FolderEntries(failed.folder), std::vector<std::string>{"out.kml"});
}

TEST(KmlWriteFailure, FifoAndDeviceTargetsAreWrittenDirectly) {
    TempDir dir;
    const std::string fifo = dir.File("pipe.kml");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    std::thread reader([&] { received = ReadFileBytes(fifo); });
    auto example = kmltest::WorkedExampleStore();
    EXPECT_TRUE(WriteKmlDocument(fifo, &example->store));
    reader.join();
    EXPECT_EQ(received, kmltest::kWorkedExampleKml);
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"pipe.kml"});

    // A device that refuses every write.
    EXPECT_FALSE(WriteKmlDocument("/dev/full", &example->store));
}

// Fills a file system's space and inodes, as a full disk is.
bool FillFileSystem(const fs::path& folder) {
    const std::string block(4096, 'f');
    std::FILE* filler = std::fopen((folder / "filler").c_str(), "wb");
    if (filler == nullptr) {
        return false;
    }
    while (std::fwrite(block.data(), 1, block.size(), filler) == block.size()) {
    }
    std::fclose(filler);
    for (int i = 0;; ++i) {
        std::FILE* empty = std::fopen((folder / ("inode" + std::to_string(i))).c_str(), "wb");
        if (empty == nullptr) {
            return errno == ENOSPC;
        }
        std::fclose(empty);
    }
}

TEST(KmlWriteFailure, FullFileSystemLeavesThePreviousDocumentAsItWas) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "mounting a small file system needs root";
    }
    TempDir dir;
    const fs::path mountPoint = dir.Path() / "small";
    fs::create_directory(mountPoint);
    const std::string target = (mountPoint / "out.kml").string();
    auto store = kmltest::WorkedExampleStore();
    // In a mount namespace of the child's own, so that nothing stays mounted after it.
    const int result = RunInChild([&] {
        if (unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=64k,nr_inodes=16") != 0) {
            _exit(kChildSetUpFailed);
        }
        WriteFileBytes(target, kOldContent);
        if (!FillFileSystem(mountPoint)) {
            _exit(kChildSetUpFailed);
        }
        const auto before = FolderEntries(mountPoint);
        return !WriteKmlDocument(target, &store->store) && ReadFileBytes(target) == kOldContent &&
               FolderEntries(mountPoint) == before;
    });
    if (result == kChildSetUpFailed) {
        GTEST_SKIP() << "no small file system could be mounted here";
    }
    EXPECT_EQ(result, kChildTrue);
}

TEST(KmlWriteFailure, NoDescriptorLeftLeavesThePreviousDocumentAsItWas) {
    TempDir dir;
    const std::string target = dir.File("out.kml");
    WriteFileBytes(target, kOldContent);
    auto store = kmltest::WorkedExampleStore();
    const int result = RunInChild([&] {
        // One descriptor left: the target can be opened, no file beside it can.
        const int lowestFree = dup(0);
        close(lowestFree);
        const rlimit limit{static_cast<rlim_t>(lowestFree + 1),
                           static_cast<rlim_t>(lowestFree + 1)};
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0) {
            _exit(kChildSetUpFailed);
        }
        return WriteKmlDocument(target, &store->store);
    });
    EXPECT_EQ(result, kChildFalse);
    EXPECT_EQ(ReadFileBytes(target), kOldContent);
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"out.kml"});
}

TEST(KmlWriteFailure, WritableFileOfAnotherUserInAStickyFolderIsWrittenInPlace) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "files of two users need root to set up";
    }
    TempDir dir;
    fs::permissions(dir.Path(), fs::perms(0755));
    const fs::path folder = dir.Path() / "shared";
    fs::create_directory(folder);
    fs::permissions(folder, fs::perms(01777));
    const std::string target = (folder / "out.kml").string();
    WriteFileBytes(target, kOldContent);
    ASSERT_EQ(chown(target.c_str(), kNobody - 1, kNobody - 1), 0);
    fs::permissions(target, fs::perms(0666));
    auto store = kmltest::WorkedExampleStore();

    EXPECT_EQ(RunInChild([&] {
                  return BecomeOrdinaryUserIfRoot() && WriteKmlDocument(target, &store->store);
              }),
              kChildTrue);
    EXPECT_EQ(ReadFileBytes(target), kmltest::kWorkedExampleKml);
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"out.kml"});
}

}  // namespace
