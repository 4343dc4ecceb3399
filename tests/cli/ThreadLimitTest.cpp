// Where no more threads may be started (a container's pids limit, systemd's TasksMax,
// ulimit -u), the conversions run on the threads that could be started, down to the calling
// thread alone, and write the same documents.
#include <grp.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/ConverterTest.h"
#include "tests/cli/RunProgram.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using clitest::Golden;
using testsupport::FolderEntries;
using testsupport::ReadFileBytes;
using Args = std::vector<std::string>;

// Exit status of a child whose user or limit could not be set. SetUp reads it as a reason to skip,
// so it has to differ from the statuses the converter itself exits with.
constexpr int kNoSetUp = 125;

// A user of the test's own, so that no other process counts against its limit.
uid_t UnusedUser() {
    // The id lies between 40000 and 59999: process 65001 gets 40000 + 5001 = 45001. Process ids a
    // multiple of 20000 apart share one.
    return static_cast<uid_t>(40000 + getpid() % 20000);
}

// The limit counts the user's processes and threads, the calling thread among them. It is
// lowered after the change of user: set before, it would refuse the program's start.
void LimitTasks(rlim_t tasks) {
    // The groups go before the user, for once setuid has left root the process may no longer
    // change them. The first call that fails ends the chain, and the program is then not started
    // under a half-made limit.
    const uid_t user = UnusedUser();
    // Soft and hard limit are the same, so the program cannot raise its own limit again once it
    // has lost root.
    const rlimit limit{tasks, tasks};
    // The leak check at exit starts a thread of its own, which the limit refuses.
    if (setgroups(0, nullptr) != 0 || setgid(user) != 0 || setuid(user) != 0 ||
        setrlimit(RLIMIT_NPROC, &limit) != 0 || setenv("ASAN_OPTIONS", "detect_leaks=0", 1) != 0) {
        // This runs in the child, where _exit leaves without running the exit handlers or flushing
        // the buffers copied from the test process.
        _exit(kNoSetUp);
    }
}

// Prepares a folder that a user other than the test's own can write in, since the limited runs
// give up root before the converter starts. Where such a user cannot be taken, the test is skipped
// rather than failed.
class ThreadLimit : public clitest::ConverterTest {
protected:
    void SetUp() override {
        // Besides the change of user needing root, the kernel does not hold root itself to
        // RLIMIT_NPROC.
        if (geteuid() != 0) {
            GTEST_SKIP() << "a user of its own for the limit needs root";
        }
        ConverterTest::SetUp();
        // A container may map too few user ids for one of the test's own.
        if (clitest::RunProgramWith(SENDARO_CONVERT_BIN, {"--version"}, RunDir(), [] {
                // A roomy limit, because this trial run asks whether the user and the limit can be
                // set, not how the converter copes with few threads.
                LimitTasks(64);
            }).status == kNoSetUp) {
            GTEST_SKIP() << "no user of the test's own can be taken here";
        }
        // The single-input cases write their document beside the sample, here, as the unprivileged
        // user.
        fs::permissions(m_dir.Path(), fs::perms::all);
        for (const char* name : {"seoul-bridges", "seoul-palaces"}) {
            clitest::CopySample(name, m_dir.Path());
        }
        fs::create_directory(File("out"));
        // Set in a second step because the mode of a newly created folder is cut down by the
        // umask.
        fs::permissions(File("out"), fs::perms::all);
    }
};

// Unlimited runs and golden files give the expected bytes and messages; every limited run has to
// match them and leave no extra file behind.
TEST_F(ThreadLimit, ConversionsRunOnTheThreadsThatCouldBeStarted) {
    const std::string bridges = File("seoul-bridges.shp");
    const std::string palaces = File("seoul-palaces.shp");
    const auto unlimited = Run({"--full", bridges, File("full.kml")});
    const std::string full = ReadFileBytes(File("full.kml"));
    const auto unlimitedTiles = Run({"-j", "4", "--regions", palaces, File("tiles.kmz")});
    ASSERT_EQ(unlimitedTiles.status, 0);
    const std::string tiles = ReadFileBytes(File("tiles.kmz"));
    // Counted after full.kml and tiles.kmz are written and before the first limited run, so both
    // references belong to the number compared at the end of each case.
    const std::size_t entries = FolderEntries(m_dir.Path()).size();
    // The unlimited archive's messages, for the archive written into out/.
    const auto inOut = [&](std::string text) {
        const std::string from = File("tiles.kmz");
        const std::size_t at = text.find(from);
        return at == std::string::npos ? text
                                       : text.replace(at, from.size(), File("out/tiles.kmz"));
    };
    const struct {
        const char* what;
        // The calling thread counts too. With 1 nothing can be started, with 2 one conversion
        // thread, with 3 a reader as well, and with 4 one worker beside them.
        rlim_t tasks;
        Args args;
    } cases[] = {
        {"the calling thread alone", 1, {"--geometry=lines", "-j", "4", bridges}},
        {"one conversion thread without a reader", 2, {"--geometry=lines", "-j", "4", bridges}},
        {"a reader without workers", 3, {"--geometry=lines", "-j", "4", bridges}},
        {"a reader and one of four workers", 4, {"--geometry=lines", "-j", "4", bridges}},
        {"side by side on the calling thread",
         1,
         {"--geometry=lines", "-j", "4", "-o", File("out"), bridges, palaces}},
        {"side by side on one thread",
         2,
         {"--geometry=lines", "-j", "4", "-o", File("out"), bridges, palaces}},
        {"the native document on the calling thread", 1, {"--full", bridges, File("out/full.kml")}},
        {"the archive of tiles on the calling thread",
         1,
         {"-j", "4", "--regions", palaces, File("out/tiles.kmz")}},
        {"the archive of tiles on one thread",
         2,
         {"-j", "4", "--regions", palaces, File("out/tiles.kmz")}},
        {"the archive of tiles on some of its threads",
         4,
         {"-j", "4", "--regions", palaces, File("out/tiles.kmz")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The kind of case is told from the shape of its arguments: five with --regions in third
        // place for tiles, seven for two inputs into out/, three starting with --full for the
        // native document, and four for the single input. A new case has to fit one of these
        // shapes.
        const bool regions = c.args.size() > 2 && c.args[2] == "--regions";
        const bool several = !regions && c.args.size() > 5;
        const auto run = clitest::RunProgramWith(SENDARO_CONVERT_BIN, c.args, RunDir(),
                                                 [&c] { LimitTasks(c.tasks); });
        EXPECT_EQ(run.status, 0);
        const bool native = c.args.front() == "--full";
        // No output is named in these cases, so the document is expected beside its input and not
        // in out/.
        const std::string alone =
            "seoul-bridges.shp -> " + File("seoul-bridges.kml") + ": 5 placemarks, 1.1 kB\n";
        // For the native document the expected line is the unlimited run's own, with the path
        // between " -> " and the last colon exchanged for the one in out/.
        EXPECT_EQ(run.err, several ? "seoul-bridges.shp -> " + File("out/seoul-bridges.kml") +
                                         ": 5 placemarks, 1.1 kB\nseoul-palaces.shp -> " +
                                         File("out/seoul-palaces.kml") +
                                         ": 4 placemarks, 1.2 kB\n2 of 2 converted\n"
                           : native ? unlimited.err.substr(0, unlimited.err.find(" -> ")) + " -> " +
                                          File("out/full.kml") +
                                          unlimited.err.substr(unlimited.err.rfind(':'))
                           : regions ? inOut(unlimitedTiles.err)
                                     : alone);
        if (regions) {
            EXPECT_EQ(ReadFileBytes(File("out/tiles.kmz")), tiles);
            EXPECT_EQ(FolderEntries(File("out")), std::vector<std::string>{"tiles.kmz"});
        } else if (native) {
            EXPECT_EQ(ReadFileBytes(File("out/full.kml")), full);
            EXPECT_EQ(FolderEntries(File("out")), std::vector<std::string>{"full.kml"});
        } else if (several) {
            EXPECT_EQ(ReadFileBytes(File("out/seoul-bridges.kml")),
                      Golden("lines/seoul-bridges.kml"));
            EXPECT_EQ(ReadFileBytes(File("out/seoul-palaces.kml")),
                      Golden("lines/seoul-palaces.kml"));
            EXPECT_EQ(FolderEntries(File("out")),
                      (std::vector<std::string>{"seoul-bridges.kml", "seoul-palaces.kml"}));
        } else {
            EXPECT_EQ(ReadFileBytes(File("seoul-bridges.kml")), Golden("lines/seoul-bridges.kml"));
        }
        // Emptied after each case, so that a document left by one cannot satisfy the next, which
        // may expect the same name.
        for (const auto& entry : FolderEntries(File("out"))) {
            fs::remove(File("out/" + entry));
        }
        // Removing a file that is not there is no error, so the cases that write into out/ pass
        // here too.
        fs::remove(File("seoul-bridges.kml"));
        EXPECT_EQ(FolderEntries(m_dir.Path()).size(), entries) << "a temporary file was left";
    }
}

}  // namespace
