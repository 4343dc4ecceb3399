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
    const auto lines = Run({"--geometry", "lines", File("seoul-bridges.shp"), File("bridges.kml")});
    EXPECT_EQ(lines.status, 0);
    EXPECT_EQ(lines.err,
              "seoul-bridges.shp -> " + File("bridges.kml") + ": 5 placemarks, 1.1 kB\n");
    EXPECT_EQ(lines.out, "");
    EXPECT_EQ(ReadFileBytes(File("bridges.kml")), Golden("lines/seoul-bridges.kml"));

    // Without an output path the document goes beside the input.
    const auto polygons = Run({"--geometry", "lines", File("seoul-palaces.shp")});
    EXPECT_EQ(polygons.status, 0);
    EXPECT_EQ(polygons.err,
              "seoul-palaces.shp -> " + File("seoul-palaces.kml") + ": 4 placemarks, 1.2 kB\n");
    EXPECT_EQ(ReadFileBytes(File("seoul-palaces.kml")), Golden("lines/seoul-palaces.kml"));
}

TEST_F(SendaroConvert, TheDefaultDocumentIsTheFullOne) {
    fs::copy_file(std::string(SENDARO_SAMPLES_DIR) + "/seoul-palaces.prj",
                  File("seoul-palaces.prj"));
    const auto run = Run({File("seoul-palaces.shp")});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err,
              "seoul-palaces.shp -> " + File("seoul-palaces.kml") + ": 3 placemarks, 2.1 kB\n");
    const std::string full = ReadFileBytes(File("seoul-palaces.kml"));
    EXPECT_EQ(full, Golden("seoul-palaces-full.kml"));
    EXPECT_EQ(Run({"--full", File("seoul-palaces.shp"), File("full.kml")}).status, 0);
    EXPECT_EQ(ReadFileBytes(File("full.kml")), full);

    // Coordinates the full document cannot place are refused, with what to do.
    testsupport::WriteShapefile(File("metres.shp"), SHPT_POINT, {{{{579229.47, 4496584.64}}}});
    const auto metres = Run({File("metres.shp")});
    EXPECT_EQ(metres.status, 1);
    EXPECT_EQ(metres.err,
              "metres.shp: not converted: no .prj names the coordinate system and the bounds "
              "are not longitude/latitude; name the system with --source-crs\n");
    EXPECT_FALSE(fs::exists(File("metres.kml")));
}

TEST_F(SendaroConvert, ATableThatIsNoTableIsNamedInItsNote) {
    WriteFileBytes(File("seoul-bridges.dbf"), "no dBASE table at all");
    const auto run = Run({"--quiet", File("seoul-bridges.shp")});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    const auto told = Run({File("seoul-bridges.shp")});
    EXPECT_EQ(told.err.substr(0, told.err.find('\n')),
              "seoul-bridges.shp: seoul-bridges.dbf is not a dBASE table that can be read: the "
              "placemarks have no attributes");
}

TEST_F(SendaroConvert, FailedConversionsNameTheFileAndWhy) {
    WriteFileBytes(File("old.kml"), kOldOutput);
    testsupport::WriteShapefile(File("cloud.shp"), SHPT_MULTIPOINT, {{{{1, 2}, {3, 4}}}});
    testsupport::WriteShapefile(File("nothing.shp"), SHPT_NULL, {{}});
    testsupport::WriteShapefile(File("unindexed.shp"), SHPT_ARC, testsupport::MakeLineShapes(1));
    fs::remove(File("unindexed.shx"));
    testsupport::WriteShapefile(File("lost.shp"), SHPT_ARC, testsupport::MakeLineShapes(1));
    WriteFileBytes(File("lost.prj"), "garbage");
    WriteFileBytes(File("text.shp"), "no shapefile at all");
    fs::copy_file(File("seoul-bridges.shp"), File("upper.Shp"));
    fs::create_directory(File("folder"));
    const std::string lines = "--geometry=lines";
    const struct {
        const char* what;
        Args args;
        int status;
        std::string err;
    } cases[] = {
        {"missing input",
         {File("absent.shp"), File("old.kml")},
         1,
         "absent.shp: not converted: there is no file " + File("absent.shp") + "\n"},
        {"a folder",
         {File("folder"), File("old.kml")},
         1,
         "folder: not converted: " + File("folder") +
             " is a folder: name its shapefiles, as in "
             "-o OUT " +
             File("folder") + "/*.shp\n"},
        {"no shapefile's name",
         {File("upper.Shp"), File("old.kml")},
         1,
         "upper.Shp: not converted: " + File("upper.Shp") +
             " is not named as a shapefile's .shp (or .SHP) file\n"},
        {"no shapefile inside",
         {File("text.shp"), File("old.kml")},
         1,
         "text.shp: not converted: text.shp is not a shapefile, or its header or its index "
         "(.shx) is damaged\n"},
        {"unusable .prj, blamed by its name",
         {File("lost.shp"), File("old.kml")},
         1,
         "lost.shp: not converted: lost.prj cannot be used (unrecognized format / unknown "
         "name); name the system with --source-crs\n"},
        {"a type the lines do not take",
         {lines, File("cloud.shp"), File("old.kml")},
         1,
         "cloud.shp: not converted: MultiPoint shapes are not written in this document\n"},
        {"a file of null shapes",
         {lines, File("nothing.shp"), File("old.kml")},
         1,
         "nothing.shp: not converted: Null shapes are not written in this document\n"},
        {"missing index: the full document reads without it",
         {lines, File("unindexed.shp"), File("old.kml")},
         1,
         "unindexed.shp: not converted: its index unindexed.shx is missing; the full document "
         "reads the .shp without it (leave out --geometry lines)\n"},
        {"missing output folder, and no line of success after it",
         {File("seoul-bridges.shp"), File("no/such/dir/out.kml")},
         2,
         "seoul-bridges.shp: not converted: cannot write " + File("no/such/dir/out.kml") +
             ": No such file or directory\n"},
        {"quiet keeps problems only",
         {"--quiet", File("seoul-bridges.shp"), File("no/such/dir/out.kml")},
         2,
         "seoul-bridges.shp: not converted: cannot write " + File("no/such/dir/out.kml") +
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
    // Relative paths, so that the lines are those of the golden file.
    const fs::path before = fs::current_path();
    fs::current_path(m_dir.Path());
    Args args = {"--geometry",       "lines", "-o", "out", "seoul-bridges.shp", "absent.shp",
                 "seoul-palaces.shp"};
    // The folder is made.
    const auto run = Run(args);
    fs::current_path(before);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, Golden("batch-one-missing.txt"));
    EXPECT_EQ(ReadFileBytes(File("out/seoul-bridges.kml")), Golden("lines/seoul-bridges.kml"));
    EXPECT_EQ(ReadFileBytes(File("out/seoul-palaces.kml")), Golden("lines/seoul-palaces.kml"));

    for (std::size_t i = 4; i < args.size(); ++i) {
        args[i] = File(args[i]);
    }
    Args quiet = args;
    quiet.insert(quiet.begin(), "--quiet");
    EXPECT_EQ(Run(quiet).err, "absent.shp: not converted: there is no file " + File("absent.shp") +
                                  "\n2 of 3 converted\n");

    // With the folders above it.
    Args nested = args;
    nested[3] = File("made/in/turn");
    EXPECT_EQ(Run(nested).status, 1);
    EXPECT_EQ(ReadFileBytes(File("made/in/turn/seoul-palaces.kml")),
              Golden("lines/seoul-palaces.kml"));
}

TEST_F(SendaroConvert, AnOutputFolderThatCannotBeMadeIsRefusedOnceBeforeAnyConversion) {
    const auto run = Run({"-o", File("seoul-bridges.shp/out"), File("seoul-bridges.shp"),
                          File("seoul-palaces.shp")});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "sendaro-convert: cannot make the folder " + File("seoul-bridges.shp/out") +
                           ": Not a directory\n");
}

TEST_F(SendaroConvert, AnUnwritableOutputOutranksAMissingInput) {
    fs::create_directory(File("dir"));
    fs::create_directory(File("dir/seoul-bridges.kml"));
    const auto run = Run(
        {"--geometry", "lines", "-o", File("dir"), File("absent.shp"), File("seoul-bridges.shp")});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err.rfind("absent.shp: not converted: there is no file " + File("absent.shp") +
                                "\nseoul-bridges.shp: not converted: cannot write " +
                                File("dir/seoul-bridges.kml") + ": ",
                            0),
              0u)
        << run.err;
    EXPECT_EQ(run.err.substr(run.err.size() - 18), "\n0 of 2 converted\n");
}

TEST_F(SendaroConvert, DamagedRecordsAreCountedAndTheRestConverted) {
    const std::string shp = File("roads.shp");
    testsupport::WriteShapefile(shp, SHPT_ARC, testsupport::MakeLineShapes(3));
    std::string index = ReadFileBytes(File("roads.shx"));
    index[100 + 8] = 0x7f;  // record 1 now starts past the end of the .shp
    WriteFileBytes(File("roads.shx"), index);

    const auto run = Run({"--geometry", "lines", shp});
    EXPECT_EQ(run.status, 0);
    // Only the converter's own lines: shapelib's error printer stays silent.
    EXPECT_EQ(run.err, "roads.shp: 1 shape skipped: it could not be read\nroads.shp -> " +
                           File("roads.kml") + ": 2 placemarks, 579 bytes\n");
}

TEST_F(SendaroConvert, ForcedProgressBarIsErasedBeforeEveryMessageLine) {
    const fs::path before = fs::current_path();
    fs::current_path(m_dir.Path());
    const auto run = Run({"--geometry", "lines", "--progress", "seoul-bridges.shp", "bridges.kml"});
    const auto never =
        Run({"--geometry", "lines", "--progress", "--no-progress", "seoul-bridges.shp"});
    fs::current_path(before);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, Golden("progress-bridges.txt"));
    EXPECT_EQ(never.err, "seoul-bridges.shp -> seoul-bridges.kml: 5 placemarks, 1.1 kB\n");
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
        EXPECT_NE(shown.find(" -> " + File("out.kml")), std::string::npos) << shown;
        EXPECT_NE(shown.find("converting ["), std::string::npos) << shown;
        std::size_t start = 0;
        while (start < shown.size()) {
            const std::size_t end = shown.find_first_of("\r\n", start);
            const std::size_t length = (end == std::string::npos ? shown.size() : end) - start;
            // The bar and its erasure; the message lines are as long as they need.
            const std::string piece = shown.substr(start, length);
            if (piece.find(" converting [") != std::string::npos ||
                piece.find_first_not_of(' ') == std::string::npos) {
                EXPECT_LT(length, columns) << piece;
            }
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
        {{"--geometry=lines", "-o", "out", "b\nc.shp", "d\te.shp"},
         1,
         "b\\nc.shp -> out/b\\nc.kml: 5 placemarks, 1.1 kB\nd\\te.shp: not converted: there is no "
         "file d\\te.shp\n1 of 2 converted\n"},
        {{"b\nc.shp", "b\nc.shx"},
         64,
         "sendaro-convert: refusing to write b\\nc.shx: it is a file of the input b\\nc.shp\n" +
             clitest::UsageLines()},
        {{"--geometry=lines", "b\nc.shp", "no\x1b[2J/out.kml"},
         2,
         "b\\nc.shp: not converted: cannot write no\\033[2J/out.kml: No such file or "
         "directory\n"},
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
    EXPECT_EQ(Run({"--", "--full=0"}).err, "--full=0: not converted: there is no file --full=0\n");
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
    const auto run = Run({"--geometry", "lines", "--", "-b.shp"});
    fs::current_path(before);
    EXPECT_EQ(run.err, "-b.shp -> -b.kml: 5 placemarks, 1.1 kB\n");
    EXPECT_EQ(ReadFileBytes(File("-b.kml")), Golden("lines/seoul-bridges.kml"));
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
