// The native document from the command line: --full on a table in a Korean code page, the
// options' usage errors, a shapefile without its index, and the documents checked against
// the KML schema where its validator is at hand.

#include <gtest/gtest.h>
#include <shapefil.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/ConverterTest.h"
#include "tests/kmz/ZipReadBack.h"
#include "tests/support/DbfFixtures.h"
#include "tests/support/KmlValidator.h"
#include "tests/support/ShapeFixtures.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using clitest::Golden;
using clitest::UsageLines;
using clitest::Written;
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;
using Args = std::vector<std::string>;

// Names of palaces and districts in CP949, as Korean tools write them: "경복궁", "똠방각하"
// (똠 is in CP949 only, not in strict EUC-KR), "서울 & 부산"; the field "구" (district).
const std::string kGyeongbokgung = "\xB0\xE6\xBA\xB9\xB1\xC3";
const std::string kDdomBanggakha = "\x8C\x63\xB9\xE6\xB0\xA2\xC7\xCF";
const std::string kSeoulAndBusan = "\xBC\xAD\xBF\xEF\x20\x26\x20\xBA\xCE\xBB\xEA";
const std::string kDistrictField = "\xB1\xB8";

class NativeDocument : public clitest::ConverterTest {
protected:
    void SetUp() override {
        ConverterTest::SetUp();
        // Points with a table: a Korean name, a Korean field name, a number and a null row.
        testsupport::WriteShapefile(File("palaces.shp"), SHPT_POINT,
                                    {{{{126.977, 37.5796}}}, {{{126.991, 37.5794}}}, {{{1, 2}}}});
        testsupport::WriteDbf(
            File("palaces.dbf"),
            {{"Name", 'C', 20, 0}, {kDistrictField, 'C', 20, 0}, {"BUILT", 'N', 6, 0}},
            {{kGyeongbokgung, kSeoulAndBusan, "1395"}, {kDdomBanggakha, "", "1405"}, {}});
        WriteFileBytes(File("palaces.cpg"), "949\r\n");
        WriteFileBytes(File("palaces.prj"), Golden("wgs84.prj"));
        // A square with a hole, and a line of two parts.
        testsupport::WriteShapefile(File("square.shp"), SHPT_POLYGON,
                                    {{{{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}},
                                      {{2, 2}, {4, 2}, {4, 4}, {2, 4}, {2, 2}}}});
        testsupport::WriteShapefile(File("roads.shp"), SHPT_ARCZ,
                                    {{{{0, 0}, {1, 1}}, {{2, 2}, {3, 3}}}});
    }
};

TEST_F(NativeDocument, FullWritesNamesAndAttributesFromACp949Table) {
    const auto run = Run({"--full", "--verbose", File("palaces.shp"), File("palaces.kml")});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "palaces.shp: table text read as CP949 (palaces.cpg says \"949\")\n" +
                           Written("palaces.shp", File("palaces.kml")) + "\n");
    EXPECT_EQ(ReadFileBytes(File("palaces.kml")), Golden("palaces-full.kml"));

    // The option outranks the .cpg file; without --verbose there is nothing to tell.
    const auto quiet = Run({"--full", "--encoding", "EUC-KR", File("palaces.shp"), File("k.kml")});
    EXPECT_EQ(quiet.err, Written("palaces.shp", File("k.kml")) + "\n");
    EXPECT_EQ(ReadFileBytes(File("k.kml")), Golden("palaces-full.kml"));
    // A KMZ archive holds the same document.
    ASSERT_EQ(Run({"--full", File("palaces.shp"), File("palaces.kmz")}).status, 0);
    const kmztest::ZipReport zip =
        kmztest::ReadWithPython(File("palaces.kmz"), File("extracted.kml"));
    EXPECT_EQ(zip.entries, std::vector<std::string>{"doc.kml"});
    EXPECT_EQ(ReadFileBytes(File("extracted.kml")), Golden("palaces-full.kml"));
    const auto latin =
        Run({"--full", "--verbose", "--encoding", "1252", File("palaces.shp"), File("latin.kml")});
    EXPECT_EQ(latin.err, "palaces.shp: table text read as CP1252 (--encoding 1252)\n" +
                             Written("palaces.shp", File("latin.kml")) + "\n");
}

TEST_F(NativeDocument, FullWritesLongitudeAndLatitude) {
    // The origin of Korea 2000 / Central Belt 2010 is 127 E, 38 N; City Hall lies near it.
    testsupport::WriteShapefile(File("origin.shp"), SHPT_POINT,
                                {{{{200000, 600000}}}, {{{198056.123, 551885.456}}}});
    const auto run = Run({"--source-crs", "EPSG:5186", File("origin.shp")});
    EXPECT_EQ(run.status, 0);
    // At most 9 decimals (0.1 mm), without the noise of PROJ's arithmetic in the last digits.
    const std::string kml = ReadFileBytes(File("origin.kml"));
    EXPECT_NE(kml.find("<coordinates>\r\n127,38\r\n"), std::string::npos) << kml;
    EXPECT_NE(kml.find("<coordinates>\r\n126.97799724,37.566503832\r\n"), std::string::npos) << kml;
    // --precision rules: more decimals show more of PROJ's digits, fewer round further.
    const struct {
        const char* precision;
        const char* origin;
    } cases[] = {{"14", "127.00000000000001,38"}, {"6", "127,38"}, {"3", "127,38"}};
    for (const auto& c : cases) {
        ASSERT_EQ(Run({"--precision", c.precision, "--source-crs", "EPSG:5186", File("origin.shp"),
                       File("rounded.kml")})
                      .status,
                  0);
        EXPECT_NE(ReadFileBytes(File("rounded.kml"))
                      .find("<coordinates>\r\n" + std::string(c.origin) + "\r\n"),
                  std::string::npos)
            << c.precision;
    }
    EXPECT_NE(ReadFileBytes(File("rounded.kml")).find("\r\n126.978,37.567\r\n"), std::string::npos);
}

TEST_F(NativeDocument, NameFieldChoosesTheNamesAndAnUnknownOneListsTheFields) {
    const auto named = Run(
        {"--geometry", "native", "--name-field", "built", File("palaces.shp"), File("named.kml")});
    EXPECT_EQ(named.status, 0);
    const std::string kml = ReadFileBytes(File("named.kml"));
    EXPECT_NE(kml.find("<name>1395</name>"), std::string::npos);
    EXPECT_EQ(kml.find("ExtendedData"), std::string::npos);

    WriteFileBytes(File("old.kml"), "an earlier document");
    const auto unknown =
        Run({"--full", "--name-field", "TITLE", File("palaces.shp"), File("old.kml")});
    EXPECT_EQ(unknown.status, 64);
    EXPECT_EQ(unknown.err,
              "sendaro-convert: option --name-field TITLE: the table of palaces.shp has no such "
              "field; its fields are Name, \xEA\xB5\xAC, BUILT\n" +
                  UsageLines());
    EXPECT_EQ(ReadFileBytes(File("old.kml")), "an earlier document");

    const auto tableless =
        Run({"--full", "--name-field", "Name", File("square.shp"), File("old.kml")});
    EXPECT_EQ(tableless.status, 64);
    EXPECT_EQ(tableless.err,
              "sendaro-convert: option --name-field Name: square.shp has no table (.dbf)\n" +
                  UsageLines());
}

TEST_F(NativeDocument, MessagesNameTheFieldToTakeAndShowNoRawBytesOfTheFiles) {
    // Two fields that differ in case only, and .cpg files as editors and careless tools write
    // them.
    for (const char* name : {"twice", "bom", "nul", "escape"}) {
        testsupport::WriteShapefile(File(std::string(name) + ".shp"), SHPT_POINT, {{{{1, 2}}}});
        testsupport::WriteDbf(File(std::string(name) + ".dbf"),
                              {{"Name", 'C', 8, 0}, {"NAME", 'C', 8, 0}}, {{"a", "b"}});
    }
    WriteFileBytes(File("bom.cpg"), "\xEF\xBB\xBFUTF-8\r\n");
    WriteFileBytes(File("nul.cpg"), std::string("UTF-8\0\0\0", 8));
    WriteFileBytes(File("escape.cpg"), "\x1B[2JUTF-8");
    const struct {
        const char* what;
        Args args;
        int status;
        std::string err;
    } cases[] = {
        {"a name that two fields have in other case",
         {"--full", "--name-field", "name", File("twice.shp")},
         64,
         "sendaro-convert: option --name-field name: the table of twice.shp has several fields "
         "of that name in other case (Name, NAME); give one of them exactly\n" +
             UsageLines()},
        {"the exact name of one of them",
         {"--geometry", "native", "--name-field", "NAME", File("twice.shp")},
         0,
         ""},
        {"a byte-order mark before the code page",
         {"--geometry", "native", "--attributes", "--verbose", File("bom.shp")},
         0,
         "bom.shp: table text read as UTF-8 (bom.cpg says \"UTF-8\")\n"},
        {"NUL bytes after the code page",
         {"--geometry", "native", "--attributes", "--verbose", File("nul.shp")},
         0,
         "nul.shp: table text read as UTF-8 (nul.cpg says \"UTF-8\")\n"},
        {"a terminal control in the .cpg",
         {"--geometry", "native", "--attributes", "--verbose", File("escape.shp")},
         0,
         "escape.shp: table text read as UTF-8 (escape.cpg names no known code page; escape.dbf "
         "declares only \"current ANSI\" (language driver 0x57); every value is valid UTF-8)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto run = Run(c.args);
        EXPECT_EQ(run.status, c.status);
        const std::string input = c.args.back();
        const std::string output = input.substr(0, input.size() - 4) + ".kml";
        EXPECT_EQ(run.err, c.status == 0 ? c.err + Written(input, output) + "\n" : c.err);
    }
    EXPECT_NE(ReadFileBytes(File("twice.kml")).find("<name>b</name>"), std::string::npos);
}

TEST_F(NativeDocument, OptionsOfTheNativeDocumentRefuseBadValuesAndThePlainDocument) {
    const std::string in = File("palaces.shp");
    const struct {
        Args args;
        std::string error;
    } cases[] = {
        {{"--geometry", "lines", "--attributes", in},
         "option --attributes shapes the full document, not --geometry lines"},
        {{"--altitude", "--geometry", "lines", in},
         "option --altitude shapes the full document, not --geometry lines"},
        {{"--geometry", "lines", "--line-color", "ff000000", in},
         "option --line-color shapes the full document, not --geometry lines"},
        {{"--geometry", "round", in}, "option --geometry needs native or lines, not round"},
        {{"--full", "--geometry", "lines", in},
         "option --full writes the native geometry, not --geometry lines"},
        {{"--full", "--line-color", "red", in},
         "option --line-color needs a colour #RRGGBB, #RRGGBBAA or KML's AABBGGRR, not red"},
        {{"--full", "--fill-color", "7fffaa0g", in},
         "option --fill-color needs a colour #RRGGBB, #RRGGBBAA or KML's AABBGGRR, not "
         "7fffaa0g"},
        {{"--full", "--line-width", "0.0", in},
         "option --line-width needs a positive number of pixels, not 0.0"},
        {{"--full", "--line-width", "-1", in},
         "option --line-width needs a positive number of pixels, not -1"},
        {{"--full", "--encoding", "KLINGON", in},
         "option --encoding needs a code page that iconv knows, not KLINGON"},
        {{"--full", "--name-field", "", in},
         "option --name-field needs a field name, not an empty value"},
        {{"--full", in, "--encoding"}, "option --encoding needs a code page"},
        {{"--precision", "6", "--geometry=lines", in},
         "option --precision shapes the full document, not --geometry lines"},
        {{"--full", "--precision", "18", in},
         "option --precision needs a number of decimals from 0 to 17, not 18"},
        {{"--full", "--precision", "-1", in},
         "option --precision needs a number of decimals from 0 to 17, not -1"},
        {{"--full", "--precision", "six", in},
         "option --precision needs a number of decimals from 0 to 17, not six"},
        {{"--full", "--precision", "007", in},
         "option --precision needs a number of decimals from 0 to 17, not 007"},
    };
    for (const auto& c : cases) {
        const auto run = Run(c.args);
        EXPECT_EQ(run.status, 64) << c.error;
        EXPECT_EQ(run.err, "sendaro-convert: " + c.error + "\n" + UsageLines()) << c.error;
        EXPECT_FALSE(fs::exists(File("palaces.kml"))) << c.error;
    }
}

TEST_F(NativeDocument, MissingIndexIsReadThroughTheShpWithANote) {
    ASSERT_EQ(Run({"--geometry", "native", File("square.shp"), File("indexed.kml")}).status, 0);
    fs::remove(File("square.shx"));
    const auto run = Run({"--geometry", "native", File("square.shp"), File("unindexed.kml")});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err,
              "square.shp: no usable index (.shx) beside the shapefile: its records were indexed "
              "by reading the .shp through\n" +
                  Written("square.shp", File("unindexed.kml")) + "\n");
    EXPECT_EQ(ReadFileBytes(File("unindexed.kml")), ReadFileBytes(File("indexed.kml")));
    EXPECT_FALSE(fs::exists(File("square.shx")));  // nothing is written beside the input

    const auto quiet = Run({"--quiet", "--full", File("square.shp"), File("quiet.kml")});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.err, "");
    // The plain document still needs the index.
    EXPECT_EQ(Run({"--geometry", "lines", File("square.shp"), File("plain.kml")}).status, 1);
}

TEST_F(NativeDocument, DocumentsPassTheKmlSchema) {
    const std::string validator = testsupport::KmlValidator();
    if (validator.empty()) {
        GTEST_SKIP() << testsupport::kNoKmlValidator;
    }
    const Args runs[] = {
        {"--full", File("palaces.shp"), File("full.kml")},
        {"--full", "--altitude", "--line-color", "ff0000ff", "--line-width", "3.5", "--fill-color",
         "400000ff", File("roads.shp"), File("roads.kml")},
        {"--geometry", "native", "--attributes", File("square.shp"), File("square.kml")},
        {"--full", "--precision", "0", File("palaces.shp"), File("rounded.kml")},
    };
    std::string command = validator;
    for (const Args& args : runs) {
        ASSERT_EQ(Run(args).status, 0) << args.back();
        command += " '" + args.back() + "'";
    }
    command += " >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

}  // namespace
