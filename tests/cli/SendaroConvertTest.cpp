#include <gtest/gtest.h>
#include <pty.h>
#include <shapefil.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/ConverterTest.h"
#include "tests/cli/RunProgram.h"
#include "tests/support/ShapeFixtures.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using clitest::Golden;
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;
using Args = std::vector<std::string>;

const std::string kOldOutput = "an earlier document";

// A scratch folder with the sample files copied in, so that outputs land beside them.
class SendaroConvert : public clitest::ConverterTest {
protected:
    void SetUp() override {
        ConverterTest::SetUp();
        for (const char* name : {"seoul-bridges", "seoul-palaces"}) {
            clitest::CopySample(name, m_dir.Path());
        }
    }
};

TEST_F(SendaroConvert, ConvertsTheSamplesIntoTheGoldenDocuments) {
    const auto lines = Run({File("seoul-bridges.shp"), File("bridges.kml")});
    EXPECT_EQ(lines.status, 0);
    EXPECT_EQ(lines.err, "Completed\n");
    EXPECT_EQ(lines.out, "");
    EXPECT_EQ(ReadFileBytes(File("bridges.kml")), Golden("seoul-bridges.kml"));

    // Without an output path the document goes beside the input.
    const auto polygons = Run({File("seoul-palaces.shp")});
    EXPECT_EQ(polygons.status, 0);
    EXPECT_EQ(polygons.err, "Completed\n");
    EXPECT_EQ(ReadFileBytes(File("seoul-palaces.kml")), Golden("seoul-palaces.kml"));
}

TEST_F(SendaroConvert, FailedConversionsExitWithTheirStatusAndMessages) {
    WriteFileBytes(File("old.kml"), kOldOutput);
    testsupport::WriteShapefile(File("cloud.shp"), SHPT_MULTIPOINT, {{{{1, 2}, {3, 4}}}});
    testsupport::WriteShapefile(File("nothing.shp"), SHPT_NULL, {{}});
    testsupport::WriteShapefile(File("unindexed.shp"), SHPT_ARC, testsupport::MakeLineShapes(1));
    fs::remove(File("unindexed.shx"));
    const struct {
        const char* what;
        Args args;
        int status;
        std::string err;
    } cases[] = {
        {"missing input", {File("absent.shp"), File("old.kml")}, 1, "Shp File is not found.\n"},
        {"unreadable input, with the type named",
         {File("cloud.shp"), File("old.kml")},
         1,
         "Shp File is not readable.\nMultiPoint shapes are not written in this document\n"},
        {"a file of null shapes, the type named",
         {File("nothing.shp"), File("old.kml")},
         1,
         "Shp File is not readable.\nNull shapes are not written in this document\n"},
        {"missing index, and shapelib's own complaint not printed",
         {File("unindexed.shp"), File("old.kml")},
         1,
         "Shp File is not readable.\n"},
        {"missing output folder",
         {File("seoul-bridges.shp"), File("no/such/dir/out.kml")},
         2,
         "Kml file is not accessed.\ncannot write " + File("no/such/dir/out.kml") +
             ": No such file or directory\nCompleted\n"},
        {"quiet keeps problems only",
         {"--quiet", File("seoul-bridges.shp"), File("no/such/dir/out.kml")},
         2,
         "Kml file is not accessed.\ncannot write " + File("no/such/dir/out.kml") +
             ": No such file or directory\n"},
    };
    for (const auto& c : cases) {
        const auto run = Run(c.args);
        EXPECT_EQ(run.status, c.status) << c.what;
        EXPECT_EQ(run.err, c.err) << c.what;
        EXPECT_EQ(ReadFileBytes(File("old.kml")), kOldOutput) << c.what;
    }
}

TEST_F(SendaroConvert, OutputDirectoryTakesEveryInputAndOneBadInputStopsNoOther) {
    fs::create_directory(File("out"));
    const Args args = {"-o", File("out"), File("seoul-bridges.shp"), File("absent.shp"),
                       File("seoul-palaces.shp")};
    const auto run = Run(args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, Golden("batch-one-missing.txt"));
    EXPECT_EQ(ReadFileBytes(File("out/seoul-bridges.kml")), Golden("seoul-bridges.kml"));
    EXPECT_EQ(ReadFileBytes(File("out/seoul-palaces.kml")), Golden("seoul-palaces.kml"));

    Args quiet = args;
    quiet.insert(quiet.begin(), "--quiet");
    EXPECT_EQ(Run(quiet).err, "absent.shp: Shp File is not found.\n");
}

TEST_F(SendaroConvert, AnUnwritableOutputOutranksAMissingInput) {
    const auto run = Run({"-o", File("absent-dir"), File("absent.shp"), File("seoul-bridges.shp")});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err,
              "absent.shp: Shp File is not found.\n"
              "seoul-bridges.shp: Kml file is not accessed.\n"
              "seoul-bridges.shp: cannot write " +
                  File("absent-dir/seoul-bridges.kml") +
                  ": No such file or directory\n"
                  "seoul-bridges.shp: Completed\n");
}

TEST_F(SendaroConvert, DamagedRecordsAreToldAndTheRestConverted) {
    const std::string shp = File("roads.shp");
    testsupport::WriteShapefile(shp, SHPT_ARC, testsupport::MakeLineShapes(3));
    std::string index = ReadFileBytes(File("roads.shx"));
    index[100 + 8] = 0x7f;  // record 1 now starts past the end of the .shp
    WriteFileBytes(File("roads.shx"), index);

    const auto run = Run({shp});
    EXPECT_EQ(run.status, 0);
    // Only the converter's own lines: shapelib's error printer stays silent.
    EXPECT_EQ(run.err, "Some shapes could not be read and were skipped.\nCompleted\n");
}

TEST_F(SendaroConvert, ForcedProgressBarIsErasedBeforeEveryMessageLine) {
    const auto run = Run({"--progress", File("seoul-bridges.shp"), File("bridges.kml")});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, Golden("progress-bridges.txt"));
    EXPECT_EQ(Run({"--progress", "--no-progress", File("seoul-bridges.shp")}).err, "Completed\n");
}

// Everything the program writes to a terminal of width columns, through a pseudo-terminal.
std::string RunOnTerminal(const Args& args, unsigned short columns, const std::string& scratch) {
    int master = -1;
    int terminal = -1;
    winsize size{};
    size.ws_row = 24;
    size.ws_col = columns;
    if (openpty(&master, &terminal, nullptr, nullptr, &size) != 0) {
        return "no pseudo-terminal";
    }
    const pid_t pid = clitest::StartProgramWith(SENDARO_CONVERT_BIN, args, scratch,
                                                [terminal] { dup2(terminal, 2); });
    close(terminal);
    std::string shown;
    char buffer[4096];
    ssize_t got = 0;
    // Read while it runs, so that a full terminal buffer never stops it; EIO once it is done.
    while ((got = read(master, buffer, sizeof buffer)) > 0) {
        shown.append(buffer, static_cast<std::size_t>(got));
    }
    close(master);
    clitest::WaitForProgram(pid, scratch);
    return shown;
}

TEST_F(SendaroConvert, TheProgressBarFitsTheTerminalWhateverTheNameLength) {
    const std::string name = File(std::string(150, 'n') + ".shp");
    for (const char* ext : {".shp", ".shx"}) {
        fs::copy_file(File(std::string("seoul-bridges") + ext),
                      name.substr(0, name.size() - 4) + ext);
    }
    for (const unsigned short columns : std::initializer_list<unsigned short>{80, 60, 30}) {
        SCOPED_TRACE(columns);
        const std::string shown =
            RunOnTerminal({"--progress", name, File("out.kml")}, columns, RunDir());
        EXPECT_NE(shown.find("Completed"), std::string::npos) << shown;
        EXPECT_NE(shown.find("converting ["), std::string::npos) << shown;
        std::size_t start = 0;
        while (start < shown.size()) {
            const std::size_t end = shown.find_first_of("\r\n", start);
            const std::size_t length = (end == std::string::npos ? shown.size() : end) - start;
            EXPECT_LT(length, columns) << shown.substr(start, length);
            start += length + 1;
        }
    }
}

TEST_F(SendaroConvert, UsageErrorsExitWithAUsageLine) {
    const struct {
        Args args;
        const char* golden;
    } cases[] = {
        {{}, "usage-no-input.txt"},
        {{"--bogus", File("seoul-bridges.shp")}, "usage-unknown-option.txt"},
        {{File("seoul-bridges.shp"), "-o"}, "usage-missing-directory.txt"},
        {{File("a.shp"), File("b.shp"), File("c.kml")}, "usage-too-many-paths.txt"},
    };
    for (const auto& c : cases) {
        const auto run = Run(c.args);
        EXPECT_EQ(run.status, 64) << c.golden;
        EXPECT_EQ(run.err, Golden(c.golden)) << c.golden;
        EXPECT_EQ(run.out, "") << c.golden;
    }
    // The usage lines are --help's, which lists every option.
    const std::string usage = clitest::UsageLines();
    const std::string lines = usage.substr(0, usage.rfind("Try "));
    EXPECT_NE(Golden("help.txt").find("\n\n" + lines + "\n"), std::string::npos) << lines;
}

TEST_F(SendaroConvert, ControlCharactersOfFileNamesAreEscapedSoEveryMessageStaysOneLine) {
    const std::string odd = "b\nc";
    for (const char* ext : {".shp", ".shx"}) {
        fs::copy_file(File(std::string("seoul-bridges") + ext), File(odd + ext));
    }
    fs::create_directory(File("out"));
    const fs::path before = fs::current_path();
    fs::current_path(m_dir.Path());
    const struct {
        Args args;
        int status;
        std::string err;
    } cases[] = {
        {{"-o", "out", "b\nc.shp", "d\te.shp"},
         1,
         "b\\nc.shp: Completed\nd\\te.shp: Shp File is not found.\n"},
        {{"b\nc.shp", "b\nc.shx"},
         64,
         "sendaro-convert: refusing to write b\\nc.shx: it is a file of the input b\\nc.shp\n" +
             clitest::UsageLines()},
        {{"b\nc.shp", "no\x1b[2J/out.kml"},
         2,
         "Kml file is not accessed.\ncannot write no\\033[2J/out.kml: No such file or "
         "directory\nCompleted\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err);
        const auto run = Run(c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, c.err);
    }
    // The progress bar's label too.
    const auto progress = Run({"--progress", "b\nc.shp", "bar.kml"});
    fs::current_path(before);
    EXPECT_NE(progress.err.find("\rb\\nc.shp converting ["), std::string::npos) << progress.err;
    EXPECT_EQ(progress.err.find("b\nc"), std::string::npos) << progress.err;
}

TEST_F(SendaroConvert, AFlagGivenAValueIsAUsageError) {
    const struct {
        std::string arg;
        std::string flag;
    } cases[] = {
        {"--full=false", "--full"},     {"--full=0", "--full"},
        {"--progress=0", "--progress"}, {"--no-progress=true", "--no-progress"},
        {"--quiet=no", "--quiet"},      {"--to-wgs84=1", "--to-wgs84"},
        {"--kmz=false", "--kmz"},       {"--attributes=", "--attributes"},
        {"--help=1", "--help"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arg);
        const auto run = Run({c.arg, File("seoul-bridges.shp"), File("out.kml")});
        EXPECT_EQ(run.status, 64);
        EXPECT_EQ(run.err, "sendaro-convert: option " + c.flag + " takes no value (given " + c.arg +
                               ")\n" + clitest::UsageLines());
        EXPECT_FALSE(fs::exists(File("out.kml")));
    }
    // After -- it is a file name like any other.
    EXPECT_EQ(Run({"--", "--full=0"}).err, "Shp File is not found.\n");
}

// An empty value is refused, whether given after = (which must not take the next argument
// for the value) or as an argument of its own.
TEST_F(SendaroConvert, AnEmptyValueIsAUsageError) {
    const struct {
        std::string option;
        std::string needs;
    } cases[] = {
        {"--output-dir", "a directory"},
        {"--jobs", "a number of workers from 1 to 1024"},
        {"--source-crs", "a coordinate system"},
        {"--geometry", "native or lines"},
        {"--name-field", "a field name"},
        {"--encoding", "a code page"},
        {"--precision", "a number of decimals"},
        {"--line-color", "a colour"},
        {"--line-width", "a width in pixels"},
        {"--fill-color", "a colour"},
        {"--color-by", "a field name"},
        {"--classes", "a number of classes"},
        {"--breaks", "quantile, equal or jenks"},
        {"--palette", "a palette name"},
        {"--color", "a colour"},
        {"--opacity", "a number from 0 to 1"},
        {"--height-field", "a field name"},
        {"--height-scale", "a number"},
        {"--time-field", "a field name"},
        {"--time-begin", "a field name"},
        {"--time-end", "a field name"},
        {"--folder-by", "a field name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        const auto joined =
            Run({"--full", c.option + "=", File("seoul-bridges.shp"), File("out.kml")});
        EXPECT_EQ(joined.status, 64);
        EXPECT_EQ(joined.err, "sendaro-convert: option " + c.option + " needs " + c.needs +
                                  ", not an empty value (given " + c.option + "=)\n" +
                                  clitest::UsageLines());
        const auto apart =
            Run({"--full", c.option, "", File("seoul-bridges.shp"), File("out.kml")});
        EXPECT_EQ(apart.status, 64);
        EXPECT_EQ(apart.err.substr(0, apart.err.find('\n')),
                  "sendaro-convert: option " +
                      std::string(c.option == "--output-dir" ? "-o"
                                  : c.option == "--jobs"     ? "-j"
                                                             : c.option) +
                      " needs " + c.needs + ", not an empty value");
        EXPECT_FALSE(fs::exists(File("out.kml")));
    }
}

TEST_F(SendaroConvert, InputsThatWouldShareAnOutputAreRefusedBeforeAnyConversion) {
    fs::create_directories(File("a"));
    fs::create_directories(File("b"));
    fs::create_directory(File("out"));
    for (const char* folder : {"a", "b"}) {
        for (const char* ext : {".shp", ".shx"}) {
            fs::copy_file(File(std::string("seoul-bridges") + ext),
                          File(std::string(folder) + "/roads" + ext));
        }
    }
    const auto run = Run({"-o", File("out"), File("a/roads.shp"), File("b/roads.shp")});
    EXPECT_EQ(run.status, 64);
    EXPECT_EQ(run.err.rfind("sendaro-convert: two inputs would write the same output ", 0), 0u)
        << run.err;
    EXPECT_NE(run.err.find("roads.kml\n"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(File("out/roads.kml")));
}

TEST_F(SendaroConvert, DoubleDashEndsTheOptions) {
    fs::copy_file(File("seoul-bridges.shp"), File("-b.shp"));
    fs::copy_file(File("seoul-bridges.shx"), File("-b.shx"));
    const fs::path before = fs::current_path();
    fs::current_path(m_dir.Path());
    const auto run = Run({"--", "-b.shp"});
    fs::current_path(before);
    EXPECT_EQ(run.err, "Completed\n");
    EXPECT_EQ(ReadFileBytes(File("-b.kml")), Golden("seoul-bridges.kml"));
}

TEST_F(SendaroConvert, HelpAndVersionGoToStandardOutput) {
    const auto help = Run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out, Golden("help.txt"));
    EXPECT_EQ(help.err, "");

    const auto version = Run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "sendaro-convert 1.0.0.1\n");
}

}  // namespace
