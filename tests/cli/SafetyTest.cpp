// The command line never loses a file: refused outputs, exact inputs, and interruptions.
#include <gtest/gtest.h>
#include <shapefil.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/cli/ConverterTest.h"
#include "tests/cli/RunProgram.h"
#include "tests/support/DbfFixtures.h"
#include "tests/support/ShapeFixtures.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using clitest::Golden;
using clitest::UsageLines;
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;
using Args = std::vector<std::string>;
using Snapshot = std::map<std::string, std::string>;

void CopyShapefile(const std::string& sample, const fs::path& to, const std::string& shp,
                   const std::string& shx) {
    const std::string from = std::string(SENDARO_SAMPLES_DIR) + "/" + sample;
    fs::copy_file(from + ".shp", to / shp);
    fs::copy_file(from + ".shx", to / shx);
}

// Every regular file under folder with its bytes (a FIFO cannot be read without a writer).
Snapshot Take(const fs::path& folder) {
    Snapshot files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            files[fs::relative(entry.path(), folder).string()] = ReadFileBytes(entry.path());
        }
    }
    return files;
}

using SendaroConvertSafety = clitest::ConverterTest;

TEST_F(SendaroConvertSafety, OutputsThatWouldLoseAFileAreRefusedAndNamedInputsAreTheOnesRead) {
    const fs::path& dir = m_dir.Path();
    CopyShapefile("seoul-bridges", dir, "a.shp", "a.shx");
    CopyShapefile("seoul-palaces", dir, "b.shp", "b.shx");
    CopyShapefile("seoul-palaces", dir, "A.SHP", "A.SHX");
    CopyShapefile("seoul-bridges", dir, "fifo.shp", "fifo.shx");
    CopyShapefile("seoul-bridges", dir, "b\\c.shp", "b\\c.shx");
    ASSERT_EQ(mkfifo((dir / "fifo.dbf").c_str(), 0600), 0);
    fs::create_hard_link(dir / "a.shp", dir / "same.kml");
    fs::create_directory(dir / "out");
    fs::create_symlink("a.prj", dir / "to-prj.kml");
    fs::create_symlink("to-prj.kml", dir / "to-link.kml");
    fs::create_symlink("other.dbf", dir / "to-dbf.kml");

    const struct {
        const char* what;
        Args args;
        int status;
        std::string err;
        std::string created;  // the one new file, or empty
        std::string golden;   // what it holds
    } cases[] = {
        {"a second shapefile as the output, as a.shp b.shp from *.shp",
         {"a.shp", "b.shp"},
         64,
         "sendaro-convert: refusing to write b.shp: it is named like a shapefile's file; use "
         "-o DIR to convert several files\n" +
             UsageLines(),
         "",
         ""},
        {"the input's own index",
         {"a.shp", "a.shx"},
         64,
         "sendaro-convert: refusing to write a.shx: it is a file of the input a.shp\n" +
             UsageLines(),
         "",
         ""},
        {"a companion that does not exist yet",
         {"a.shp", "a.prj"},
         64,
         "sendaro-convert: refusing to write a.prj: it is a file of the input a.shp\n" +
             UsageLines(),
         "",
         ""},
        {"a link to a companion that does not exist yet",
         {"a.shp", "to-prj.kml"},
         64,
         "sendaro-convert: refusing to write to-prj.kml: it is a file of the input a.shp\n" +
             UsageLines(),
         "",
         ""},
        {"a link to such a link",
         {"a.shp", "to-link.kml"},
         64,
         "sendaro-convert: refusing to write to-link.kml: it is a file of the input a.shp\n" +
             UsageLines(),
         "",
         ""},
        {"a link to a name like a shapefile's file",
         {"a.shp", "to-dbf.kml"},
         64,
         "sendaro-convert: refusing to write to-dbf.kml: it is named like a shapefile's file; "
         "use -o DIR to convert several files\n" +
             UsageLines(),
         "",
         ""},
        {"the input under another name",
         {"a.shp", "same.kml"},
         64,
         "sendaro-convert: refusing to write same.kml: it is the input itself\n" + UsageLines(),
         "",
         ""},
        {"an empty folder name",
         {"-o", "", "a.shp"},
         64,
         "sendaro-convert: option -o needs a directory, not an empty value\n" + UsageLines(),
         "",
         ""},
        {"a repeated -o",
         {"-o", "out", "-o", "out", "a.shp"},
         64,
         "sendaro-convert: option -o is given more than once\n" + UsageLines(),
         "",
         ""},
        {"an output path among the inputs of -o",
         {"-o", "out", "a.shp", "a.kml"},
         64,
         "sendaro-convert: with -o DIR every path is an input shapefile or zip archive, and "
         "a.kml is not one\n" +
             UsageLines(),
         "",
         ""},
        {"the upper-case name is the file converted",
         {"--geometry=lines", "A.SHP", "upper.kml"},
         0,
         "A.SHP -> upper.kml: 4 placemarks, 1.2 kB\n",
         "upper.kml",
         "lines/seoul-palaces.kml"},
        {"a FIFO where the table should be counts as no table",
         {"--geometry=lines", "fifo.shp", "fifo.kml"},
         0,
         "fifo.shp -> fifo.kml: 5 placemarks, 1.1 kB\n",
         "fifo.kml",
         "lines/seoul-bridges.kml"},
        {"a backslash is a character of the name",
         {"--geometry=lines", "-o", "out", "b\\c.shp"},
         0,
         "b\\c.shp -> out/b\\c.kml: 5 placemarks, 1.1 kB\n",
         "out/b\\c.kml",
         "lines/seoul-bridges.kml"},
    };
    const fs::path before = fs::current_path();
    fs::current_path(dir);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Snapshot expected = Take(dir);
        const auto run = Run(c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, c.err);
        if (!c.created.empty()) {
            expected[c.created] = Golden(c.golden);
        }
        EXPECT_EQ(Take(dir), expected);
        if (!c.created.empty()) {
            fs::remove(dir / c.created);
        }
    }
    fs::current_path(before);
}

// Enough vertices that the document takes a while to write, even in an optimised build.
void WriteLargeShapefile(const std::string& path) {
    std::vector<testsupport::Shape> shapes(200);
    for (std::size_t s = 0; s < shapes.size(); ++s) {
        testsupport::Part part;
        for (int i = 0; i < 5000; ++i) {
            part.push_back(Point{126.0 + i * 1e-5, 37.0 + static_cast<double>(s) * 1e-4});
        }
        shapes[s].push_back(part);
    }
    testsupport::WriteShapefile(path, SHPT_ARC, shapes);
}

bool TemporaryFileAppears(const fs::path& folder, pid_t pid) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < deadline) {
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.path().filename().string().rfind(".big.kml.", 0) == 0) {
                return true;
            }
        }
        if (kill(pid, 0) != 0) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

TEST_F(SendaroConvertSafety, AnInterruptedRunLeavesTheOldDocumentAndNothingElse) {
    const std::string shp = m_dir.File("big.shp");
    const std::string kml = m_dir.File("big.kml");
    WriteLargeShapefile(shp);
    WriteFileBytes(kml, "an earlier document");
    const Snapshot before = Take(m_dir.Path());
    for (const int sent : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(sent));
        const pid_t pid = clitest::StartProgram(SENDARO_CONVERT_BIN, {shp, kml}, RunDir());
        const bool caught = TemporaryFileAppears(m_dir.Path(), pid);
        kill(pid, sent);
        int ended = 0;
        clitest::WaitForProgram(pid, RunDir(), &ended);
        ASSERT_TRUE(caught) << "the run ended before its temporary file was seen";
        EXPECT_EQ(ended, sent);
        EXPECT_EQ(Take(m_dir.Path()), before);
        EXPECT_EQ(std::distance(fs::directory_iterator(m_dir.Path()), fs::directory_iterator()), 3);
    }
}

// True once target holds more than an earlier document of a few bytes.
bool TargetGrows(const fs::path& target, pid_t pid) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < deadline) {
        std::error_code error;
        if (fs::file_size(target, error) > 1000 && !error) {
            return true;
        }
        if (kill(pid, 0) != 0) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

TEST_F(SendaroConvertSafety, AnInterruptedWriteInPlaceLeavesAnEmptyDocument) {
    // A folder that takes no new file, so the writable target is written in place.
    fs::permissions(m_dir.Path(), fs::perms(0755));
    const fs::path folder = m_dir.Path() / "locked";
    fs::create_directory(folder);
    WriteLargeShapefile((folder / "big.shp").string());
    const fs::path kml = folder / "big.kml";
    WriteFileBytes(kml.string(), "an earlier document");
    fs::permissions(kml, fs::perms(0666));
    fs::permissions(folder, fs::perms(0555));
    for (const int sent : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(sent));
        const pid_t pid = clitest::StartProgramWith(SENDARO_CONVERT_BIN,
                                                    {(folder / "big.shp").string(), kml.string()},
                                                    RunDir(), clitest::BecomeOrdinaryUserIfRoot);
        const bool caught = TargetGrows(kml, pid);
        kill(pid, sent);
        int ended = 0;
        clitest::WaitForProgram(pid, RunDir(), &ended);
        ASSERT_TRUE(caught) << "the run ended before it wrote to its target";
        EXPECT_EQ(ended, sent);
        EXPECT_EQ(fs::file_size(kml), 0u);
        EXPECT_EQ(testsupport::FolderEntries(folder),
                  (std::vector<std::string>{"big.kml", "big.shp", "big.shx"}));
    }
    fs::permissions(folder, fs::perms(0755));
}

// As a shell starts it: the default action for every signal.
void DefaultSignals() {
    signal(SIGPIPE, SIG_DFL);
    signal(SIGXFSZ, SIG_DFL);
}

// Standard error a pipe whose reader is gone, as in `sendaro-convert ... 2>&1 | head -1`.
void ErrorToClosedPipe() {
    DefaultSignals();
    int ends[2];
    if (pipe(ends) != 0 || close(ends[0]) != 0 || dup2(ends[1], 2) < 0) {
        _exit(126);
    }
}

// ulimit -f 64
void LimitFileSizeTo64KiB() {
    DefaultSignals();
    const rlimit limit{rlim_t{64} * 1024, rlim_t{64} * 1024};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
        _exit(126);
    }
}

TEST_F(SendaroConvertSafety, AClosedPipeOrAFileSizeLimitIsNoReasonToDie) {
    const fs::path& dir = m_dir.Path();
    CopyShapefile("seoul-bridges", dir, "a.shp", "a.shx");
    CopyShapefile("seoul-palaces", dir, "b.shp", "b.shx");
    WriteLargeShapefile(m_dir.File("big.shp"));
    // The same lines in two classes, for an archive whose folders go into it as they come.
    WriteLargeShapefile(m_dir.File("map.shp"));
    std::vector<testsupport::DbfRow> rows;
    for (int r = 0; r < 200; ++r) {
        rows.push_back({r % 2 == 0 ? "even" : "odd"});
    }
    testsupport::WriteDbf(m_dir.File("map.dbf"), {{"KIND", 'C', 4, 0}}, rows);
    fs::create_directory(dir / "out");
    WriteFileBytes(m_dir.File("big.kml"), "an earlier document");
    WriteFileBytes(m_dir.File("big.kmz"), "an earlier archive");

    const struct {
        const char* what;
        Args args;
        void (*setUp)();
        int status;
        std::string err;  // unread with a closed pipe
    } cases[] = {
        {"messages into a closed pipe while the next input converts",
         {"--geometry=lines", "-j", "1", "-o", "out", "a.shp", "b.shp", "big.shp"},
         ErrorToClosedPipe,
         0,
         ""},
        {"a document past the file-size limit",
         {"--geometry=lines", "big.shp"},
         LimitFileSizeTo64KiB,
         2,
         "big.shp: not converted: cannot write big.kml: File too large\n"},
        {"an archive past the file-size limit",
         {"--geometry=lines", "big.shp", "big.kmz"},
         LimitFileSizeTo64KiB,
         2,
         "big.shp: not converted: cannot write big.kmz: File too large\n"},
        {"a coloured archive past the file-size limit",
         {"--full", "--color-by", "KIND", "map.shp", "big.kmz"},
         LimitFileSizeTo64KiB,
         2,
         "map.shp: not converted: cannot write big.kmz: File too large\n"},
    };
    const fs::path before = fs::current_path();
    fs::current_path(dir);
    const auto entries = testsupport::FolderEntries(dir);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto run = clitest::RunProgramWith(SENDARO_CONVERT_BIN, c.args, RunDir(), c.setUp);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, c.err);
        // Shapefiles' bytes would flood the messages: names and the documents only.
        EXPECT_EQ(testsupport::FolderEntries(dir), entries);
        EXPECT_EQ(ReadFileBytes("big.kml"), "an earlier document");
        EXPECT_EQ(ReadFileBytes("big.kmz"), "an earlier archive");
    }
    EXPECT_EQ(testsupport::FolderEntries(dir / "out"),
              (std::vector<std::string>{"a.kml", "b.kml", "big.kml"}));
    EXPECT_EQ(ReadFileBytes("out/a.kml"), Golden("lines/seoul-bridges.kml"));
    EXPECT_EQ(ReadFileBytes("out/b.kml"), Golden("lines/seoul-palaces.kml"));
    fs::current_path(before);
}

}  // namespace
