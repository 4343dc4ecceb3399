/*
 * Checks that converting a zip archive gives the documents the extracted shapefiles would give.
 * The fixture keeps the plain files in plain/ and the archives in work/; a test builds an archive
 * from the plain files, runs the converter on it and compares the result with a run on the plain
 * files themselves. Listing work/ afterwards shows any output or scratch file that should not be
 * there, so the tests keep that folder free of anything else. Damaged archives, refused outputs
 * and the standard output as a target are covered as well.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/cli/ConverterTest.h"
#include "tests/support/TempDir.h"
#include "tests/support/ZipFixtures.h"

namespace {

namespace fs = std::filesystem;
using testsupport::FolderEntries;
using testsupport::ReadFileBytes;
using testsupport::ShapefileEntries;
using testsupport::WriteFileBytes;
using testsupport::ZipEntry;
using testsupport::ZipFault;
using Args = std::vector<std::string>;

// The three files most of the archives carry. The plain files also have a .prj and a .cpg beside
// them, yet the documents are expected to be the same.
const std::vector<std::string> kFiles = {".shp", ".shx", ".dbf"};
// This spelling and the mixed one below are for the entries' names in the archive; the files in
// plain/ have lower-case extensions.
const std::vector<std::string> kUpperFiles = {".SHP", ".SHX", ".DBF"};
const std::vector<std::string> kMixedFiles = {".shp", ".Shx", ".dBf"};
// With the .prj and .cpg, for the test that compares messages too and so needs the same companions
// on both sides.
const std::vector<std::string> kAllFiles = {".shp", ".shx", ".dbf", ".prj", ".cpg"};

// Gives --to-wgs84 a stated system to start from, both in plain/ and in the archives that carry
// the .prj.
constexpr char kWgs84Prj[] =
    "GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137.0,"
    "298.257223563]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]]";

// The samples as the plain files "bridges" and "palaces" in plain/, with a .prj and a .cpg,
// dated as the archives' entries are: what an archive is converted as if extracted from.
class ZipInput : public clitest::ConverterTest {
protected:
    // The order matters: the files are all written first and dated afterwards, because copying or
    // writing one gives it the current time.
    void SetUp() override {
        ConverterTest::SetUp();
        fs::create_directory(File("plain"));
        for (const auto& [sample, name] :
             {std::pair{"seoul-bridges", "bridges"}, std::pair{"seoul-palaces", "palaces"}}) {
            for (const char* ext : {".shp", ".shx", ".dbf"}) {
                fs::copy_file(std::string(SENDARO_SAMPLES_DIR) + "/" + sample + ext,
                              Plain(std::string(name) + ext));
            }
            WriteFileBytes(Plain(std::string(name) + ".prj"), kWgs84Prj);
            WriteFileBytes(Plain(std::string(name) + ".cpg"), "UTF-8");
        }
        // last_write_time takes a time of the file clock, whose epoch is left to the library, so
        // the Unix seconds are converted and not passed as they stand.
        const auto time = std::chrono::file_clock::from_sys(
            std::chrono::sys_seconds{std::chrono::seconds{testsupport::kZipEntryTime}});
        for (const std::string& name : FolderEntries(File("plain"))) {
            fs::last_write_time(Plain(name), time);
        }
        // Apart from plain/, so that a listing of it shows just the archive and what a run has
        // left.
        fs::create_directory(File("work"));
    }

    std::string Plain(const std::string& name) const { return File("plain/" + name); }
    std::string Work(const std::string& name) const { return File("work/" + name); }

    // The files of plain/name under folderAndName in an archive.
    std::vector<ZipEntry> Entries(const std::string& name, const std::string& folderAndName,
                                  const std::vector<std::string>& extensions) const {
        return ShapefileEntries(Plain(name), folderAndName, extensions);
    }

    // What converting plain/name with args writes, and prints.
    std::pair<std::string, std::string> PlainConversion(const std::string& name, Args args,
                                                        const std::string& extension) const {
        // Written outside plain/ and work/, so that the reference run does not disturb the
        // listings the tests compare.
        const std::string output = File("reference" + extension);
        args.push_back(Plain(name + ".shp"));
        args.push_back(output);
        const auto run = Run(args);
        // Not an ASSERT, which returns without a value and so cannot stand in a function that
        // gives one back.
        EXPECT_EQ(run.status, 0) << run.err;
        std::string bytes = ReadFileBytes(output);
        // Removed again, so that the next call cannot read this document if its own run writes
        // none.
        fs::remove(output);
        return {bytes, run.err};
    }
};

// A zip archive's bytes with the times of its entries zeroed: a .kmz dates its document with
// the time it was written.
std::string WithoutEntryTimes(std::string zip) {
    // Each signature goes with the offset of the modification time in its header: 10 in a member's
    // local header, 12 in its entry of the central directory. The two-byte time and the two-byte
    // date stand together there, four bytes in all.
    const std::pair<const char*, std::size_t> headers[] = {{"PK\x03\x04", 10}, {"PK\x01\x02", 12}};
    for (const auto& [signature, timeAt] : headers) {
        // The search goes by bytes alone and may also hit the same four inside a member's data.
        // Both archives of a comparison pass through here, so equal ones stay equal.
        for (std::size_t at = zip.find(signature); at != std::string::npos;
             at = zip.find(signature, at + 1)) {
            // A signature too near the end has no full time field behind it; without this test the
            // replacement would lengthen the string or throw.
            if (at + timeAt + 4 <= zip.size()) {
                zip.replace(at + timeAt, 4, 4, '\0');
            }
        }
    }
    return zip;
}

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not replaced again: "a" to "aa" turns "aba" into "aabaa" and ends. The searched text must not be
// empty, for it would be found at every place without end.
std::string ReplacedAll(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// Keeps the order of the parts and of the entries within them, which becomes the order of the
// members in the archive. The test of --combine relies on that.
std::vector<ZipEntry> Joined(std::vector<std::vector<ZipEntry>> parts) {
    std::vector<ZipEntry> all;
    for (auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// Each layout converted with --full: the documents it writes into work/, each the plain
// conversion of the shapefile named beside it, or the exit status and message it fails with.
TEST_F(ZipInput, LayoutsConvertAsIfExtracted) {
    // One row of the table below. A row that converts has status 0, no error and its outputs; a
    // row that fails has an error and no outputs.
    struct Layout {
        const char* label;
        std::vector<ZipEntry> entries;
        Args args;  // after --full; "ZIP" is the archive's path, "DIR" work/
        std::vector<std::pair<std::string, std::string>> outputs;  // in work/, of plain/
        int status;
        // Left empty, standard error is not checked.
        std::string error;  // the start of standard error
        bool zip64;
    };
    using Outputs = std::vector<std::pair<std::string, std::string>>;
    // Fills in what a successful row has in common: status 0 and no expected error.
    const auto converts = [](const char* label, std::vector<ZipEntry> entries, Args args,
                             Outputs outputs, bool zip64 = false) {
        return Layout{label, std::move(entries), std::move(args), std::move(outputs), 0, {}, zip64};
    };
    // The outputs stay empty, so the loop expects the archive alone in work/ after the failed run.
    const auto fails = [](const char* label, std::vector<ZipEntry> entries, Args args, int status,
                          std::string error) {
        return Layout{label, std::move(entries), std::move(args), {}, status, std::move(error),
                      false};
    };
    // A changed copy of the usual entries, because how a member is packed is set entry by entry.
    std::vector<ZipEntry> stored = Entries("bridges", "bridges", kFiles);
    for (ZipEntry& entry : stored) {
        entry.stored = true;
    }
    // Different names in different folders: enough to need -o DIR, but with no clash between the
    // documents.
    const std::vector<ZipEntry> twoShapefiles =
        Joined({Entries("bridges", "lines/bridges", kFiles),
                Entries("palaces", "points/palaces", kFiles)});
    // The rows pin how documents are named. The sole shapefile of roads.zip gives roads.kml, while
    // several, or one named by its path, keep their own names. Where two members share a name
    // their folders are put in front, so b/c/bridges.shp becomes b_c_bridges.kml.
    const std::vector<Layout> layouts = {
        converts("nested folder, upper-case extensions",
                 Entries("bridges", "data/2024/bridges", kUpperFiles), {"ZIP"},
                 {{"roads.kml", "bridges"}}),
        converts("companions in mixed case, with .prj and .cpg",
                 Joined({Entries("bridges", "bridges", kMixedFiles),
                         Entries("bridges", "bridges", {".Prj", ".CPG"})}),
                 {"ZIP"}, {{"roads.kml", "bridges"}}),
        converts("__MACOSX/ and dot files",
                 Joined({{{"__MACOSX/._bridges.shp", "junk"}, {".hidden.shp", "junk"}},
                         Entries("bridges", "bridges", kFiles),
                         {{"data/.cache/old.shp", "junk"}, {"__MACOSX/data/x.shp", "junk"}}}),
                 {"ZIP"}, {{"roads.kml", "bridges"}}),
        converts("stored members", stored, {"ZIP"}, {{"roads.kml", "bridges"}}),
        converts("Zip64 entries", Entries("bridges", "bridges", kFiles), {"ZIP"},
                 {{"roads.kml", "bridges"}}, true),
        converts("two shapefiles into -o DIR", twoShapefiles, {"-o", "DIR", "ZIP"},
                 {{"bridges.kml", "bridges"}, {"palaces.kml", "palaces"}}),
        converts("two shapefiles of one name into -o DIR",
                 Joined({Entries("bridges", "a/bridges", kFiles),
                         Entries("bridges", "b/c/bridges", kFiles)}),
                 {"-o", "DIR", "ZIP"},
                 {{"a_bridges.kml", "bridges"}, {"b_c_bridges.kml", "bridges"}}),
        converts("one of two shapefiles named", twoShapefiles, {"ZIP/points/palaces.shp"},
                 {{"palaces.kml", "palaces"}}),
        fails("two shapefiles without -o DIR", twoShapefiles, {"ZIP"}, 64,
              "sendaro-convert: ZIP holds 2 shapefiles (lines/bridges.shp, points/palaces.shp): "
              "use -o DIR"),
        fails("no shapefile", {{"readme.txt", "hello"}, {"bridges.dbf", "x"}}, {"ZIP"}, 1,
              "ZIP: not converted: holds no shapefile\n"),
        fails("a named member that is not there", Entries("bridges", "bridges", kFiles),
              {"ZIP/other.shp"}, 1,
              "ZIP: not converted: other.shp: no such shapefile in the archive\n"),
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.label);
        const std::string archive = Work("roads.zip");
        testsupport::WriteZip(archive, layout.entries, layout.zip64);
        Args args = {"--full"};
        for (const std::string& arg : layout.args) {
            std::string replaced = arg;
            // Just the start of the argument is exchanged, so "ZIP/points/palaces.shp" becomes the
            // archive's path followed by the member's. "DIR" has to be the whole argument.
            if (replaced.rfind("ZIP", 0) == 0) {
                replaced.replace(0, 3, archive);
            }
            args.push_back(replaced == "DIR" ? File("work") : replaced);
        }
        const auto run = Run(args);
        EXPECT_EQ(run.status, layout.status) << run.err;
        // The archive itself is in the listing, and a failed conversion must leave nothing beside
        // it.
        std::vector<std::string> expected = {"roads.zip"};
        for (const auto& [output, plain] : layout.outputs) {
            expected.push_back(output);
            // The message half of the pair is ignored here, since the two runs name different
            // inputs and outputs.
            EXPECT_EQ(ReadFileBytes(Work(output)), PlainConversion(plain, {"--full"}, ".kml").first)
                << output;
        }
        // The comparison needs the names in order: roads.zip, bridges.kml and palaces.kml turn
        // into bridges.kml, palaces.kml, roads.zip.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(FolderEntries(File("work")), expected);
        if (!layout.error.empty()) {
            const std::string error = ReplacedAll(layout.error, "ZIP", archive);
            // Searching backwards from position 0 can only match at the very start, so this asks
            // whether the message begins with the expected text.
            EXPECT_EQ(run.err.rfind(error, 0), 0u) << run.err;
        }
        // The folder is made anew for each layout, for a document left by one would spoil the
        // listing of the next.
        fs::remove_all(File("work"));
        fs::create_directory(File("work"));
    }
}

// Every kind of document, from the one shapefile of an archive: the bytes and messages of the
// extracted files' conversion, the .prj and .cpg taken from the archive.
TEST_F(ZipInput, EveryOptionReadsTheMembersFiles) {
    const std::string archive = Work("roads.zip");
    // The folder inside the archive makes the member's path differ from its bare name, which the
    // comparison of the messages below has to undo.
    testsupport::WriteZip(archive, Entries("palaces", "sites/palaces", kAllFiles));
    // Options and the extension of the document they give when no output is named. --regions gives
    // a .kmz without being asked for one.
    const std::vector<std::pair<Args, std::string>> cases = {
        {{"--geometry", "lines"}, ".kml"},
        {{"--full", "--verbose"}, ".kml"},
        {{"--full", "--to-wgs84"}, ".kml"},
        {{"--full", "--color-by", "NAME", "--folder-by", "NAME"}, ".kml"},
        {{"--full", "--kmz"}, ".kmz"},
        {{"--regions"}, ".kmz"},
    };
    for (const auto& [options, extension] : cases) {
        SCOPED_TRACE(options.back());
        Args args = options;
        args.push_back(archive);
        const auto run = Run(args);
        // Without a document the file read below would be missing, so this ends the test instead
        // of going on.
        ASSERT_EQ(run.status, 0) << run.err;
        const auto [bytes, messages] = PlainConversion("palaces", options, extension);
        EXPECT_EQ(WithoutEntryTimes(ReadFileBytes(Work("roads" + extension))),
                  WithoutEntryTimes(bytes));
        // The same lines, naming the member and the archive's output.
        EXPECT_EQ(ReplacedAll(ReplacedAll(run.err, "roads.zip/sites/palaces.shp", "palaces.shp"),
                              Work("roads" + extension), File("reference" + extension)),
                  messages);
        fs::remove(Work("roads" + extension));
    }
}

// A bad archive names itself and the member, exits 1 and writes nothing.
TEST_F(ZipInput, BadArchivesAreRefusedWithTheirMember) {
    // Puts the fault on the entry of exactly that name and leaves the others sound. A misspelt
    // name would give a good archive, and the case would then fail because the conversion
    // succeeds.
    const auto withFault = [this](const std::string& file, ZipFault fault) {
        std::vector<ZipEntry> entries = Entries("bridges", "bridges", kFiles);
        for (ZipEntry& entry : entries) {
            if (entry.name == file) {
                entry.fault = fault;
            }
        }
        return entries;
    };
    struct Bad {
        const char* label;
        // Writes the bad archive at the path it is given. It is a function because some cases
        // spoil the bytes after writing them.
        std::function<void(const std::string&)> make;
        std::string error;  // after the archive's path and ": not converted"
    };
    const std::vector<Bad> cases = {
        {"not a zip", [](const std::string& path) { WriteFileBytes(path, "not an archive\n"); },
         ": not a zip archive, or one cut short"},
        {"truncated",
         [this](const std::string& path) {
             testsupport::WriteZip(path, Entries("bridges", "bridges", kFiles));
             // A zip archive keeps its directory at the end, so the first half has lost it even
             // where members in front are whole.
             fs::resize_file(path, fs::file_size(path) / 2);
         },
         ": not a zip archive, or one cut short"},
        {"encrypted member",
         [&](const std::string& path) {
             testsupport::WriteZip(path, withFault("bridges.dbf", ZipFault::Encrypted));
         },
         ": bridges.dbf: encrypted"},
        {"unknown method",
         [&](const std::string& path) {
             testsupport::WriteZip(path, withFault("bridges.shp", ZipFault::UnknownMethod));
         },
         ": bridges.shp: compressed by a method that is not read"},
        {"larger size in the header",
         [&](const std::string& path) {
             testsupport::WriteZip(path, withFault("bridges.shx", ZipFault::SizeLarger));
         },
         ": bridges.shx: its data is not the size"},
        {"smaller size in the header",
         [&](const std::string& path) {
             testsupport::WriteZip(path, withFault("bridges.shp", ZipFault::SizeSmaller));
         },
         ": bridges.shp: its data is not the size"},
        {"wrong CRC",
         [&](const std::string& path) {
             testsupport::WriteZip(path, withFault("bridges.dbf", ZipFault::BadCrc));
         },
         ": bridges.dbf: its data is damaged"},
        {"a name with ..",
         [this](const std::string& path) {
             // The first ".." only undoes data/; the second climbs out of the folder the archive
             // would be extracted to.
             testsupport::WriteZip(path, Entries("bridges", "data/../../bridges", kFiles));
         },
         ": data/../../bridges.shp: a name that leaves the archive's folders"},
        {"an absolute name",
         [this](const std::string& path) {
             testsupport::WriteZip(path, Entries("bridges", "/tmp/bridges", kFiles));
         },
         ": /tmp/bridges.shp: a name that leaves the archive's folders"},
        {"70,000 members",
         [this](const std::string& path) {
             std::vector<ZipEntry> entries = Entries("bridges", "bridges", kFiles);
             // With the three files of the shapefile that makes 70003 members, above the 65535
             // that are accepted.
             for (int i = 0; i < 70000; ++i) {
                 entries.push_back(ZipEntry{"n/" + std::to_string(i), {}, true});
             }
             // Written as Zip64, because the count in the classic end record has 16 bits and
             // cannot hold 70003.
             testsupport::WriteZip(path, entries, true);
         },
         ": more than 65535 members"},
    };
    for (const Bad& bad : cases) {
        SCOPED_TRACE(bad.label);
        const std::string archive = Work("roads.zip");
        bad.make(archive);
        const auto run = Run({"--full", archive});
        EXPECT_EQ(run.status, 1) << run.err;
        // The message has to begin with the archive's path, and the member follows it where one is
        // to blame.
        EXPECT_EQ(run.err.rfind(archive + ": not converted" + bad.error, 0), 0u) << run.err;
        // Neither a document nor a scratch file may remain beside the refused archive.
        EXPECT_EQ(FolderEntries(File("work")), std::vector<std::string>{"roads.zip"});
        fs::remove(archive);
    }
}

// A folder that takes no new file takes no scratch file either: the members go elsewhere.
TEST_F(ZipInput, AnArchiveInAReadOnlyFolderIsStillRead) {
    const std::string archive = Work("roads.zip");
    testsupport::WriteZip(archive, Entries("bridges", "bridges", kFiles));
    // The ordinary user must be able to pass this folder and read the archive, so that the missing
    // right to write in work/ is the one obstacle left.
    fs::permissions(m_dir.Path(), fs::perms(0755));
    fs::permissions(archive, fs::perms(0644));
    fs::permissions(File("work"), fs::perms(0555));
    // Root may write in a folder whatever its mode, so the run gives root up. The document goes to
    // standard output because work/ could not take it.
    const auto run = clitest::RunProgramWith(SENDARO_CONVERT_BIN, {"--full", archive, "-"},
                                             RunDir(), clitest::BecomeOrdinaryUserIfRoot);
    // Made writable again before the checks, so that the temporary folder can be cleared away even
    // if one of them fails.
    fs::permissions(File("work"), fs::perms(0755));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, PlainConversion("bridges", {"--full"}, ".kml").first);
    EXPECT_EQ(FolderEntries(File("work")), std::vector<std::string>{"roads.zip"});
}

// --combine takes an archive's shapefiles as inputs, in the archive's order, beside others.
TEST_F(ZipInput, CombineTakesTheMembersInTheArchivesOrder) {
    const std::string archive = Work("roads.zip");
    // Palaces stand before bridges, against the alphabet, so that a program sorting the members
    // would give another document than the reference.
    testsupport::WriteZip(archive, Joined({Entries("palaces", "points/palaces", kFiles),
                                           Entries("bridges", "lines/bridges", kFiles)}));
    // A folder of its own lets both documents be called all.kml, and the name cannot then cause a
    // difference.
    fs::create_directory(File("reference"));
    const auto reference = Run({"--full", "--combine", File("reference/all.kml"),
                                Plain("palaces.shp"), Plain("bridges.shp")});
    ASSERT_EQ(reference.status, 0) << reference.err;
    const auto run = Run({"--full", "--combine", Work("all.kml"), archive});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadFileBytes(Work("all.kml")), ReadFileBytes(File("reference/all.kml")));
    // Messages name the member within its archive, so that a reader can tell which of the inputs
    // is meant.
    EXPECT_NE(run.err.find("roads.zip/lines/bridges.shp"), std::string::npos) << run.err;
}

// Naming the archive as its own output is refused as a usage error, status 64, and its bytes stay
// as they were.
TEST_F(ZipInput, TheArchiveIsNoOutput) {
    const std::string archive = Work("roads.zip");
    testsupport::WriteZip(archive, Entries("bridges", "bridges", kFiles));
    const std::string before = ReadFileBytes(archive);
    const auto run = Run({"--full", archive, archive});
    EXPECT_EQ(run.status, 64);
    EXPECT_EQ(run.err.rfind("sendaro-convert: refusing to write " + archive, 0), 0u) << run.err;
    EXPECT_EQ(ReadFileBytes(archive), before);
}

// "-" as the output: the document on standard output, nothing in any folder.
TEST_F(ZipInput, DashWritesTheDocumentToStandardOutput) {
    const std::string archive = Work("roads.zip");
    testsupport::WriteZip(archive, Entries("bridges", "bridges", kFiles));
    // A plain shapefile and an archive go through the same checks. The archive stands in work/ for
    // both, so the listing expected below is the same.
    for (const std::string& input : {Plain("bridges.shp"), archive}) {
        SCOPED_TRACE(input);
        const auto run = Run({"--full", input, "-"});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, PlainConversion("bridges", {"--full"}, ".kml").first);
        EXPECT_NE(run.err.find(" -> standard output: 4 placemarks\n"), std::string::npos)
            << run.err;
        EXPECT_EQ(FolderEntries(File("work")), std::vector<std::string>{"roads.zip"});
        EXPECT_EQ(FolderEntries(RunDir()).size(), 2u);  // the captured output and error
    }
}

// Each of these is a usage error told before any output. "-o" takes a folder, so "-" does not mean
// standard output there, and a .kmz is not written to it.
TEST_F(ZipInput, DashRefusals) {
    const std::vector<std::pair<Args, std::string>> cases = {
        {{"--full", "-o", "-", Plain("bridges.shp")}, "option -o needs a directory"},
        {{"--kmz", Plain("bridges.shp"), "-"}, "the standard output (-) takes a .kml document"},
        {{"--regions", Plain("bridges.shp"), "-"}, "the standard output (-) takes a .kml document"},
    };
    for (const auto& [args, error] : cases) {
        SCOPED_TRACE(args[1]);
        const auto run = Run(args);
        EXPECT_EQ(run.status, 64);
        EXPECT_EQ(run.err.rfind("sendaro-convert: " + error, 0), 0u) << run.err;
        // Standard output would carry the document, so a refusal must put nothing there, not even
        // its message.
        EXPECT_TRUE(run.out.empty());
    }
}

// A standard output that takes no bytes is an output that could not be written.
TEST_F(ZipInput, DashWriteErrorsExitTwo) {
    // Each function runs in the child before the converter starts and puts an output that fails in
    // place of the captured one.
    const std::vector<std::pair<const char*, std::function<void()>>> outputs = {
        {"full device",
         [] {
             // On Linux every write to this device fails as if the disk were full, though opening
             // it succeeds.
             const int full = open("/dev/full", O_WRONLY);
             dup2(full, STDOUT_FILENO);
         }},
        {"closed pipe",
         [] {
             int ends[2];
             if (pipe(ends) == 0) {
                 // With no reading end left, a write to the pipe raises SIGPIPE and fails with
                 // EPIPE. The expected status 2 means that the converter must outlive the signal
                 // and report the error.
                 close(ends[0]);
                 dup2(ends[1], STDOUT_FILENO);
             }
         }},
    };
    for (const auto& [label, setUp] : outputs) {
        SCOPED_TRACE(label);
        const auto run = clitest::RunProgramWith(
            SENDARO_CONVERT_BIN, {"--full", Plain("bridges.shp"), "-"}, RunDir(), setUp);
        // Status 2 sets an output that cannot be written apart from the 1 of a refused input and
        // the 64 of a usage error.
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_NE(run.err.find("cannot write -"), std::string::npos) << run.err;
    }
}

}  // namespace
