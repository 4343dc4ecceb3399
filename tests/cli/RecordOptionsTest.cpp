// Cutting the data down from the command line: --where keeps the records its expression holds
// for in every document (the default one, the native one, its map classes, the regionated
// archive), with one note that counts the others; --fields keeps the fields named, in their
// order; and the usage errors of both.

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

using clitest::UsageLines;
using testsupport::ReadFileBytes;
using Args = std::vector<std::string>;

std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos;
         at = text.find(what, at + what.size())) {
        ++count;
    }
    return count;
}

// The placemarks' names, in document order.
std::vector<std::string> Names(const std::string& kml) {
    std::vector<std::string> names;
    for (std::size_t at = kml.find("<Placemark>\r\n<name>"); at != std::string::npos;
         at = kml.find("<Placemark>\r\n<name>", at + 1)) {
        const std::size_t begin = at + std::string("<Placemark>\r\n<name>").size();
        names.push_back(kml.substr(begin, kml.find('<', begin) - begin));
    }
    return names;
}

class RecordOptions : public clitest::ConverterTest {
protected:
    void SetUp() override {
        ConverterTest::SetUp();
        // Five towns' streets; the third row is marked deleted.
        testsupport::WriteShapefile(File("towns.shp"), SHPT_ARC,
                                    {{{{1, 1}, {1, 2}}},
                                     {{{2, 2}, {2, 3}}},
                                     {{{3, 3}, {3, 4}}},
                                     {{{4, 4}, {4, 5}}},
                                     {{{5, 5}, {5, 6}}}});
        testsupport::WriteDbf(File("towns.dbf"),
                              {{"NAME", 'C', 10, 0}, {"POP", 'N', 8, 0}, {"FOUNDED", 'D', 8, 0}},
                              {{"Alpha", "500", "19000101"},
                               {"Beta", "1500", "19500101"},
                               {"Gamma", "2500", "20000101"},
                               {"Delta", "", "20100101"},
                               {"Epsilon", "9000", ""}});
        DBFHandle dbf = DBFOpen(File("towns.dbf").c_str(), "rb+");
        ASSERT_NE(dbf, nullptr);
        DBFMarkRecordDeleted(dbf, 2, 1);
        DBFClose(dbf);
    }

    // Runs the converter into out, which must then hold a document; returns its text. notes:
    // the lines before the one of what was written, each ending in a line end.
    std::string Convert(Args args, const std::string& out, const std::string& notes) {
        args.push_back(File("towns.shp"));
        args.push_back(File(out));
        const clitest::RunResult run = Run(args);
        EXPECT_EQ(run.status, 0) << run.err;
        std::string expected;
        for (std::size_t at = 0; at < notes.size();) {
            const std::size_t end = notes.find('\n', at) + 1;
            expected += "towns.shp: " + notes.substr(at, end - at);
            at = end;
        }
        EXPECT_EQ(run.err.substr(0, expected.size()), expected);
        EXPECT_EQ(run.err.substr(expected.size()).rfind("towns.shp -> " + File(out) + ": ", 0), 0u)
            << run.err;
        m_outputs.push_back(File(out));
        return ReadFileBytes(File(out));
    }

    void TearDown() override { EXPECT_TRUE(testsupport::PassesKmlSchema(m_outputs)); }

    std::vector<std::string> m_outputs;
};

constexpr char kWgs84Note[] =
    "no .prj and no --source-crs; the bounds fit longitude/latitude, so the coordinates are "
    "taken as WGS 84\n";

TEST_F(RecordOptions, WhereKeepsTheMatchingRecordsOfEveryDocument) {
    const std::string full =
        Convert({"--full", "--where", "POP >= 1000 OR FOUNDED < '1901-01-01'"}, "full.kml",
                std::string("1 record whose row the table (.dbf) marks deleted "
                            "was left out\n"
                            "1 record that does not match --where was left out\n") +
                    kWgs84Note);
    EXPECT_EQ(Names(full), (std::vector<std::string>{"Alpha", "Beta", "Epsilon"}));

    // The plain document reads the table for the filter, and leaves out the deleted row.
    const std::string lines =
        Convert({"--geometry", "lines", "--where", "name LIKE '%A'"}, "lines.kml",
                "1 record whose row the table (.dbf) marks deleted was left "
                "out\n1 record that does not match --where was left out\n");
    EXPECT_EQ(Count(lines, "<Placemark>"), 3u);
    for (const char* kept : {"1.000000,1.000000", "2.000000,2.000000", "4.000000,4.000000"}) {
        EXPECT_NE(lines.find(kept), std::string::npos) << kept;
    }

    // The classes come from the records kept: no class of Epsilon's population, and no empty
    // one for Delta's.
    const std::string map =
        Convert({"--full", "--color-by", "POP", "--where", "POP < 2000"}, "map.kml",
                std::string("1 record whose row the table (.dbf) marks "
                            "deleted was left out\n2 records that do not "
                            "match --where were left out\n") +
                    kWgs84Note);
    EXPECT_EQ(Count(map, "<Style id="), 2u);
    EXPECT_EQ(map.find("(no value)"), std::string::npos);
    EXPECT_EQ(map.find("<name>9000</name>"), std::string::npos);
    EXPECT_NE(map.find("<name>1500</name>"), std::string::npos);
    EXPECT_EQ(Names(map), (std::vector<std::string>{"Alpha", "Beta"}));

    // The tiles hold only the records kept.
    const clitest::RunResult tiles = Run({"--regions", "--where", "NAME IN ('Beta', 'Delta')",
                                          File("towns.shp"), File("towns.kmz")});
    ASSERT_EQ(tiles.status, 0) << tiles.err;
    EXPECT_EQ(kmztest::ReadWithPython(File("towns.kmz"), File("doc.kml")).crc, "ok");
    std::string all;
    const std::string listing = kmztest::UnzipListing(File("towns.kmz"));
    ASSERT_EQ(std::system(("cd '" + File("") + "' && unzip -qo towns.kmz -d tiles").c_str()), 0);
    ASSERT_EQ(std::system(("cat '" + File("tiles") + "'/*.kml '" + File("tiles") + "'/*/*.kml > '" +
                           File("all.txt") + "' 2>/dev/null || true")
                              .c_str()),
              0);
    all = ReadFileBytes(File("all.txt"));
    EXPECT_NE(all.find("Beta"), std::string::npos) << listing;
    EXPECT_NE(all.find("Delta"), std::string::npos);
    for (const char* leftOut : {"Alpha", "Gamma", "Epsilon"}) {
        EXPECT_EQ(all.find(leftOut), std::string::npos) << leftOut;
    }
}

// A record larger than a chunk reaches the workers in pieces, each tested on its own: a long
// line left out leaves no piece behind, and one kept is written whole.
TEST_F(RecordOptions, WhereTestsEveryPieceOfALargeRecord) {
    testsupport::Part longLine;
    for (int i = 0; i < 20000; ++i) {
        longLine.push_back({126.0 + i * 1e-5, 37.0});
    }
    testsupport::WriteShapefile(File("long.shp"), SHPT_ARC,
                                {{longLine}, {{{1, 1}, {2, 2}}}, {longLine}});
    testsupport::WriteDbf(File("long.dbf"), {{"KEEP", 'N', 1, 0}}, {{"0"}, {"1"}, {"1"}});
    // The kept long line has every vertex, the one left out none.
    const struct {
        Args document;
        std::string vertex;
        std::size_t placemarks;
    } cases[] = {{{"--full"}, ",37\r\n", 2},
                 {{"--geometry", "native"}, ",37\r\n", 2},
                 {{"--geometry", "lines"}, ",37.000000\r\n", 2}};
    for (const auto& c : cases) {
        Args args = c.document;
        for (const char* arg : {"-j", "4", "--where", "KEEP = 1"}) {
            args.emplace_back(arg);
        }
        args.push_back(File("long.shp"));
        args.push_back(File("long.kml"));
        const auto run = Run(args);
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string kml = ReadFileBytes(File("long.kml"));
        EXPECT_EQ(Count(kml, "<Placemark>"), c.placemarks) << c.vertex;
        EXPECT_EQ(Count(kml, c.vertex), 20000u) << c.vertex;
        EXPECT_TRUE(testsupport::PassesKmlSchema({File("long.kml")}));
    }
}

TEST_F(RecordOptions, FieldsKeepTheFieldsNamedInTheirOrder) {
    const std::string kml =
        Convert({"--full", "--fields", "pop, NAME"}, "fields.kml",
                std::string("1 record whose row the table (.dbf) marks deleted was left out\n") +
                    kWgs84Note);
    EXPECT_NE(kml.find("<SimpleField type=\"int\" name=\"POP\"/>\r\n"
                       "<SimpleField type=\"string\" name=\"NAME\"/>\r\n</Schema>"),
              std::string::npos);
    EXPECT_EQ(kml.find("FOUNDED"), std::string::npos);
    EXPECT_NE(kml.find("<SimpleData name=\"POP\">500</SimpleData>\r\n"
                       "<SimpleData name=\"NAME\">Alpha</SimpleData>\r\n"),
              std::string::npos);
    // The names still come from the name field, which --fields leaves out of the attributes.
    const std::string named = Convert({"--full", "--fields", "POP"}, "named.kml",
                                      std::string("1 record whose row the table (.dbf) marks "
                                                  "deleted was left out\n") +
                                          kWgs84Note);
    EXPECT_EQ(Names(named), (std::vector<std::string>{"Alpha", "Beta", "Delta", "Epsilon"}));
    EXPECT_EQ(named.find("<SimpleData name=\"NAME\">"), std::string::npos);
}

TEST_F(RecordOptions, UsageErrorsSayWhatIsWrong) {
    const struct {
        Args args;
        std::string error;
    } cases[] = {
        {{"--where", "POP > 1000 AND NAME ="}, "--where: at column 22: expected a value after '='"},
        {{"--where", "POP > 1000 AND"}, "--where: at column 15: expected a condition after 'AND'"},
        {{"--where", "TOWN = 'x'"},
         "--where: towns.shp: at column 1: the table has no field TOWN; its fields are NAME, "
         "POP, FOUNDED"},
        {{"--full", "--fields", "NAME,TOWN"},
         "option --fields TOWN: the table of towns.shp has no such field; its fields are NAME, "
         "POP, FOUNDED"},
        {{"--full", "--fields", "NAME,,POP"},
         "option --fields needs field names separated by commas, not NAME,,POP"},
        {{"--full", "--fields", "NAME,name"}, "option --fields names the field NAME twice"},
        {{"--geometry", "native", "--fields", "NAME"},
         "option --fields needs --attributes or --full"},
        {{"--geometry", "lines", "--fields", "NAME"},
         "option --fields needs --attributes or --full"},
    };
    for (const auto& c : cases) {
        Args args = c.args;
        args.push_back(File("towns.shp"));
        args.push_back(File("out.kml"));
        const clitest::RunResult run = Run(args);
        EXPECT_EQ(run.status, 64) << c.error << run.err;
        EXPECT_EQ(run.err, "sendaro-convert: " + c.error + "\n" + UsageLines());
    }
    EXPECT_FALSE(std::filesystem::exists(File("out.kml")));
    // An input without a table has nothing to test.
    testsupport::WriteShapefile(File("bare.shp"), SHPT_POINT, {{{{1, 1}}}});
    const clitest::RunResult bare = Run({"--where", "A = 1", File("bare.shp")});
    EXPECT_EQ(bare.status, 64);
    EXPECT_EQ(bare.err,
              "sendaro-convert: option --where: bare.shp has no table (.dbf)\n" + UsageLines());
}

}  // namespace
