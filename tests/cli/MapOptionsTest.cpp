// The map options of the native document on small fixtures: categorised and graduated
// colours with their legend folders, one colour for everything, point icons in a KMZ,
// heights, time, folders of values, empty values, and the usage errors, every document checked
// against the KML schema where its validator is at hand.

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

// One placemark as the document holds it: the folders around it, its name and styleUrl.
struct Placed {
    std::vector<std::string> folders;
    std::string name;
    std::string style;
    bool operator==(const Placed&) const = default;
};

std::string Between(const std::string& line, const std::string& open, const std::string& close) {
    const std::size_t begin = line.find(open);
    if (begin == std::string::npos) {
        return {};
    }
    const std::size_t from = begin + open.size();
    return line.substr(from, line.find(close, from) - from);
}

// Walks the document line by line, as the writer puts one element head on each.
std::vector<Placed> Placemarks(const std::string& kml) {
    std::vector<Placed> placed;
    std::vector<std::string> folders;
    bool inPlacemark = false;
    std::size_t at = 0;
    while (at < kml.size()) {
        const std::size_t end = kml.find("\r\n", at);
        const std::string line = kml.substr(at, end - at);
        at = end == std::string::npos ? kml.size() : end + 2;
        if (line.rfind("<Folder>", 0) == 0) {
            folders.push_back(Between(line, "<name>", "</name>"));
        } else if (line == "</Folder>") {
            folders.pop_back();
        } else if (line == "<Placemark>") {
            placed.push_back({folders, {}, {}});
            inPlacemark = true;
        } else if (line == "</Placemark>") {
            inPlacemark = false;
        } else if (inPlacemark && line.rfind("<name>", 0) == 0) {
            placed.back().name = Between(line, "<name>", "</name>");
        } else if (inPlacemark && line.rfind("<styleUrl>", 0) == 0) {
            placed.back().style = Between(line, "<styleUrl>", "</styleUrl>");
        }
    }
    return placed;
}

std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++count;
    }
    return count;
}

const std::string kDash = " \xE2\x80\x93 ";

class MapOptions : public clitest::ConverterTest {
protected:
    void SetUp() override {
        ConverterTest::SetUp();
        // Points of kinds (one without), with dates and ISO texts for the time slider.
        testsupport::WriteShapefile(
            File("pois.shp"), SHPT_POINT,
            {{{{127.0, 37.5}}}, {{{127.1, 37.5}}}, {{{127.2, 37.5}}}, {{{127.3, 37.5}}}});
        testsupport::WriteDbf(File("pois.dbf"),
                              {{"NAME", 'C', 10, 0},
                               {"KIND", 'C', 10, 0},
                               {"OPENED", 'D', 8, 0},
                               {"START", 'C', 25, 0},
                               {"END", 'C', 25, 0}},
                              {{"p1", "park", "20240131", "2024-01-31T08:00:00Z", "2024-02"},
                               {"p2", "cafe", "", "2024-03-01", ""},
                               {"p3", "park", "19991231", "not a date", "2025"},
                               {"p4", "", "20000101", "", ""}});
        // Squares of districts with their population, height and region.
        std::vector<testsupport::Shape> squares;
        for (int i = 0; i < 6; ++i) {
            const double x = 127 + i * 0.01;
            squares.push_back({{{x, 37}, {x, 37.01}, {x + 0.01, 37.01}, {x + 0.01, 37}, {x, 37}}});
        }
        testsupport::WriteShapefile(File("districts.shp"), SHPT_POLYGON, squares);
        testsupport::WriteDbf(File("districts.dbf"),
                              {{"NAME", 'C', 10, 0},
                               {"DENSITY", 'N', 9, 1},
                               {"HEIGHT", 'N', 6, 1},
                               {"REGION", 'C', 10, 0}},
                              {{"d1", "1000", "12.5", "north"},
                               {"d2", "2000", "30", "north"},
                               {"d3", "3000", "", "south"},
                               {"d4", "10000", "8", "south"},
                               {"d5", "11000", "40", "north"},
                               {"d6", "", "9", "south"}});
        for (const char* name : {"pois.prj", "districts.prj"}) {
            testsupport::WriteFileBytes(File(name), clitest::Golden("wgs84.prj"));
        }
    }

    // Runs the converter into out, which must then hold a document; returns its text.
    std::string Convert(Args args, const std::string& out) {
        args.push_back(File(out));
        const clitest::RunResult run = Run(args);
        EXPECT_EQ(run.status, 0) << run.err;
        m_outputs.push_back(File(out));
        return ReadFileBytes(File(out));
    }

    void TearDown() override {
        if (m_outputs.empty()) {
            return;
        }
        const std::string validator = testsupport::KmlValidator();
        if (validator.empty()) {
            GTEST_SKIP() << "the documents were not checked against the schema: "
                         << testsupport::kNoKmlValidator;
        }
        std::string command = validator;
        for (const std::string& output : m_outputs) {
            command += " '" + output + "'";
        }
        command += " >/dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
    }

    std::vector<std::string> m_outputs;
};

TEST_F(MapOptions, CategoriesGetAStyleAndALegendFolderEach) {
    const std::string kml = Convert({"--full", "--color-by", "KIND", File("pois.shp")}, "k.kml");
    EXPECT_EQ(Count(kml, "<Style id="), 3u);
    // Okabe-Ito's orange and sky blue as aabbggrr, and the grey of empty values.
    EXPECT_NE(kml.find("<Style id=\"class1\"><IconStyle><color>ff009fe6</color>"),
              std::string::npos);
    EXPECT_NE(kml.find("<Style id=\"class2\"><IconStyle><color>ffe9b456</color>"),
              std::string::npos);
    EXPECT_NE(kml.find("<ListStyle><bgColor>ff999999</bgColor></ListStyle>"), std::string::npos);
    const std::vector<Placed> expected = {{{"cafe"}, "p2", "#class1"},
                                          {{"park"}, "p1", "#class2"},
                                          {{"park"}, "p3", "#class2"},
                                          {{"(no value)"}, "p4", "#class3"}};
    EXPECT_EQ(Placemarks(kml), expected);
    EXPECT_NE(kml.find("<Folder><name>cafe</name><styleUrl>#class1</styleUrl>\r\n"),
              std::string::npos);
}

TEST_F(MapOptions, GraduatedClassesOfEachMethod) {
    const struct {
        const char* breaks;
        std::vector<std::string> folders;
    } cases[] = {
        {"quantile",
         {"1,000" + kDash + "2,000", "2,000" + kDash + "10,000", "10,000" + kDash + "11,000",
          "(no value)"}},
        {"equal",
         {"1,000.00" + kDash + "4,333.33", "4,333.33" + kDash + "7,666.67",
          "7,666.67" + kDash + "11,000.00", "(no value)"}},
        // The least squared deviation: {1000}, {2000, 3000}, {10000, 11000}.
        {"jenks",
         {"1,000" + kDash + "1,000", "1,000" + kDash + "3,000", "3,000" + kDash + "11,000",
          "(no value)"}},
    };
    for (const auto& c : cases) {
        const std::string kml = Convert({"--full", "--color-by", "DENSITY", "--classes", "3",
                                         "--breaks", c.breaks, File("districts.shp")},
                                        std::string(c.breaks) + ".kml");
        // The legend lists every class in class order, those no placemark is in as well.
        std::vector<std::string> folders;
        for (std::size_t at = kml.find("<Folder><name>"); at != std::string::npos;
             at = kml.find("<Folder><name>", at + 1)) {
            folders.push_back(Between(kml.substr(at), "<name>", "</name>"));
        }
        EXPECT_EQ(folders, c.folders) << c.breaks;
    }
    const std::string blues = Convert({"--full", "--color-by", "DENSITY", "--palette", "Blues",
                                       "--classes", "3", File("districts.shp")},
                                      "blues.kml");
    EXPECT_NE(blues.find("<LineStyle><color>ffbd8231</color>"), std::string::npos);  // #3182bd
}

TEST_F(MapOptions, OneColourForEverythingWithoutFolders) {
    const std::string kml = Convert({"--full", "--color", "#FF0000", "--opacity", "0.25",
                                     "--line-width", "4", File("districts.shp")},
                                    "red.kml");
    EXPECT_NE(kml.find("<Style id=\"class1\"><LineStyle><color>ff0000ff</color><width>4</width>"
                       "</LineStyle><PolyStyle><color>400000ff</color></PolyStyle>"),
              std::string::npos);
    EXPECT_EQ(Count(kml, "<Style id="), 1u);
    EXPECT_EQ(kml.find("<Folder>"), std::string::npos);
    EXPECT_EQ(Count(kml, "<styleUrl>#class1</styleUrl>"), 6u);
    // The # may be left out: a shell takes an unquoted one for a comment.
    const std::string bare = Convert({"--full", "--color", "00aaff", File("pois.shp")}, "bare.kml");
    EXPECT_NE(bare.find("<IconStyle><color>ffffaa00</color>"), std::string::npos);
}

// Every colour option takes #RRGGBB and #RRGGBBAA; --line-color and --fill-color keep KML's
// own aabbggrr, which --color, whose # may be left out, refuses as RRGGBBAA without its #.
TEST_F(MapOptions, ColourOptionsTakeTheSpellingsUsersWrite) {
    const std::string districts = File("districts.shp");
    const struct {
        Args options;
        std::string style;  // in the document, or the usage error
    } cases[] = {
        {{"--line-color", "#FF0000"}, "<LineStyle><color>ff0000ff</color>"},
        {{"--line-color", "#ff000080"}, "<LineStyle><color>800000ff</color>"},
        {{"--line-color", "800000ff"}, "<LineStyle><color>800000ff</color>"},
        {{"--fill-color", "#00aaff"}, "<PolyStyle><color>ffffaa00</color>"},
        {{"--fill-color", "00aaff40"}, "<PolyStyle><color>00aaff40</color>"},
        {{"--color", "#ff000040"},
         "<LineStyle><color>ff0000ff</color><width>3</width></LineStyle><PolyStyle><color>"
         "400000ff</color>"},
        {{"--line-color", "#ff00"},
         "option --line-color needs a colour #RRGGBB, #RRGGBBAA or KML's AABBGGRR, not #ff00"},
        {{"--fill-color", "#7fffaa00 "},
         "option --fill-color needs a colour #RRGGBB, #RRGGBBAA or KML's AABBGGRR, not "
         "#7fffaa00 "},
        {{"--color", "ff000040"},
         "option --color needs a colour #RRGGBB, #RRGGBBAA or RRGGBB, not ff000040"},
        {{"--color", "#ff000040", "--opacity", "0.5"},
         "option --color gives the opacity with its alpha, not with --opacity"},
    };
    int written = 0;
    for (const auto& c : cases) {
        Args args = {"--full"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(districts);
        if (c.style.rfind("option ", 0) != 0) {
            const std::string out = "colour" + std::to_string(++written) + ".kml";
            EXPECT_NE(Convert(args, out).find(c.style), std::string::npos) << c.style;
            continue;
        }
        args.push_back(File("refused.kml"));
        const auto run = Run(args);
        EXPECT_EQ(run.status, 64) << c.style;
        EXPECT_EQ(run.err, "sendaro-convert: " + c.style + "\n" + UsageLines());
        EXPECT_FALSE(std::filesystem::exists(File("refused.kml"))) << c.style;
    }
}

TEST_F(MapOptions, PointsOfAKmzHaveAnIconPerClassInTheArchive) {
    ASSERT_EQ(Run({"--full", "--color-by", "KIND", File("pois.shp"), File("pois.kmz")}).status, 0);
    const kmztest::ZipReport zip = kmztest::ReadWithPython(File("pois.kmz"), File("doc.kml"));
    EXPECT_EQ(zip.crc, "ok");
    EXPECT_EQ(zip.entries, (std::vector<std::string>{"doc.kml", "files/class1.png",
                                                     "files/class2.png", "files/class3.png"}));
    const std::string kml = ReadFileBytes(File("doc.kml"));
    EXPECT_NE(kml.find("<Style id=\"class2\"><IconStyle><Icon><href>files/class2.png</href>"),
              std::string::npos);
    m_outputs.push_back(File("doc.kml"));
    // A plain .kml names an icon online and says so.
    const auto plain = Run({"--full", "--color-by", "KIND", File("pois.shp"), File("p.kml")});
    EXPECT_NE(plain.err.find("write a .kmz, which carries its icons"), std::string::npos);
}

TEST_F(MapOptions, HeightsExtrudeEveryShapeWithANumber) {
    const auto run = Run({"--full", "--height-field", "HEIGHT", "--height-scale", "2",
                          File("districts.shp"), File("h.kml")});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "districts.shp: 1 shape without a number in HEIGHT: not extruded\n" +
                           clitest::Written("districts.shp", File("h.kml")) + "\n");
    m_outputs.push_back(File("h.kml"));
    const std::string kml = ReadFileBytes(File("h.kml"));
    EXPECT_EQ(Count(kml, "<extrude>1</extrude>\r\n<altitudeMode>relativeToGround</altitudeMode>"),
              5u);
    EXPECT_NE(kml.find("\r\n127,37,25\r\n"), std::string::npos);
    EXPECT_NE(kml.find("\r\n127.02,37\r\n"), std::string::npos);  // d3 lies flat
    // A number times the scale beyond any double is no missing number.
    const auto huge = Run({"--full", "--height-field", "HEIGHT", "--height-scale", "1e308",
                           File("districts.shp"), File("huge.kml")});
    EXPECT_EQ(huge.err,
              "districts.shp: 1 shape without a number in HEIGHT: not extruded\n"
              "districts.shp: 5 shapes whose height in HEIGHT times the height scale is beyond "
              "any number: not extruded\n" +
                  clitest::Written("districts.shp", File("huge.kml")) + "\n");
    m_outputs.push_back(File("huge.kml"));
}

TEST_F(MapOptions, TimeStampsAndSpansFromDatesAndIsoText) {
    const auto stamped = Run({"--full", "--time-field", "OPENED", File("pois.shp"), File("t.kml")});
    EXPECT_EQ(stamped.status, 0);
    m_outputs.push_back(File("t.kml"));
    const std::string stamps = ReadFileBytes(File("t.kml"));
    EXPECT_EQ(Count(stamps, "<TimeStamp>"), 3u);  // p2's date is empty
    EXPECT_NE(stamps.find("<TimeStamp><when>2024-01-31</when></TimeStamp>"), std::string::npos);

    const auto spans = Run(
        {"--full", "--time-begin", "START", "--time-end", "END", File("pois.shp"), File("s.kml")});
    EXPECT_EQ(spans.err,
              "pois.shp: the points' icon is Google Earth's own, named online; for clients "
              "without it (Marble, offline) write a .kmz, which carries its icons\n"
              "pois.shp: 1 value of START and END not a date or ISO 8601 time: left without "
              "time\n" +
                  clitest::Written("pois.shp", File("s.kml")) + "\n");
    m_outputs.push_back(File("s.kml"));
    const std::string kml = ReadFileBytes(File("s.kml"));
    EXPECT_NE(kml.find("<TimeSpan><begin>2024-01-31T08:00:00Z</begin><end>2024-02</end>"
                       "</TimeSpan>"),
              std::string::npos);
    EXPECT_NE(kml.find("<TimeSpan><begin>2024-03-01</begin></TimeSpan>"), std::string::npos);
    EXPECT_NE(kml.find("<TimeSpan><end>2025</end></TimeSpan>"), std::string::npos);
    EXPECT_EQ(Count(kml, "<TimeSpan>"), 3u);
}

TEST_F(MapOptions, FoldersOfValuesHoldTheirClassFolders) {
    const std::string kml = Convert({"--full", "--folder-by", "REGION", "--color-by", "DENSITY",
                                     "--classes", "2", "--breaks", "jenks", File("districts.shp")},
                                    "f.kml");
    const std::string low = "1,000" + kDash + "3,000";
    const std::string high = "3,000" + kDash + "11,000";
    const std::vector<Placed> expected = {
        {{"north", low}, "d1", "#class1"},  {{"north", low}, "d2", "#class1"},
        {{"north", high}, "d5", "#class2"}, {{"south", low}, "d3", "#class1"},
        {{"south", high}, "d4", "#class2"}, {{"south", "(no value)"}, "d6", "#class3"}};
    EXPECT_EQ(Placemarks(kml), expected);
    // Folders alone, in one style.
    const std::vector<Placed> alone =
        Placemarks(Convert({"--full", "--folder-by", "REGION", File("districts.shp")}, "r.kml"));
    ASSERT_EQ(alone.size(), 6u);
    EXPECT_EQ(alone[3], (Placed{{"south"}, "d3", "#class1"}));
}

// Stored values no typed writer would write, and rows that are no placemark: every value that
// names a class or folder is decoded text, no time the schema refuses is written, text in a
// number field is "(no value)" and a number is named as ExtendedData shows it ("005" is "5"),
// and the classes come from the placemarks' rows alone.
TEST_F(MapOptions, OddValuesAndRowsMakeSoundClassesFoldersAndTimes) {
    std::vector<testsupport::Shape> points;
    for (int i = 0; i < 7; ++i) {
        points.push_back({{{127.0 + i * 0.01, 37.5}}});
    }
    testsupport::WriteShapefile(File("odd.shp"), SHPT_POINT, points);
    testsupport::WriteDbf(File("odd.dbf"), {{"D", 'C', 8, 0}, {"T", 'C', 30, 0}, {"W", 'C', 4, 0}},
                          {{"\xE9"
                            "0240101",
                            "0000", "005"},
                           {"20240101", "0000-01-01", "nan"},
                           {"00000101", "2024-07-15T08:30:00+14:30", "3"},
                           {"20240101", "2024-07-15T08:30:00-14:59", "1"},
                           {"19991231", "2024-07-15T08:30:00+14:00", "4"},
                           {"19991231", "2024-07-15T08:30:00-13:59", "2"},
                           {"20240101", "2024", "-1"}});
    testsupport::SetDbfFieldType(File("odd.dbf"), 0, 'D');
    testsupport::SetDbfFieldType(File("odd.dbf"), 2, 'N');
    // Three records, five rows, the second deleted.
    testsupport::WriteShapefile(File("rows.shp"), SHPT_POINT,
                                {{{{127.0, 37.5}}}, {{{127.1, 37.5}}}, {{{127.2, 37.5}}}});
    testsupport::WriteDbf(File("rows.dbf"), {{"K", 'C', 4, 0}, {"V", 'N', 6, 0}},
                          {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"x", "2000"}, {"y", "3000"}});
    testsupport::MarkDbfRowDeleted(File("rows.dbf"), 1);
    const std::string odd = File("odd.shp");
    const std::string rows = File("rows.shp");
    const std::string replaced =
        "\xEF\xBF\xBD"
        "0240101";  // U+FFFD for the byte E9
    const struct {
        Args args;
        std::vector<std::string> folders;  // every folder's name, in document order
        std::size_t times;
        std::string note;
    } cases[] = {
        {{"--folder-by", "D", odd}, {"0000-01-01", "1999-12-31", "2024-01-01", replaced}, 0, ""},
        {{"--color-by", "D", odd}, {"0000-01-01", "1999-12-31", "2024-01-01", replaced}, 0, ""},
        {{"--time-field", "T", odd},
         {},
         3,
         "4 values of T not a date or ISO 8601 time: left without time"},
        {{"--time-field", "D", odd},
         {},
         5,
         "2 values of D not a date or ISO 8601 time: left without time"},
        {{"--color-by", "W", odd}, {"-1", "1", "2", "3", "4", "5", "(no value)"}, 0, ""},
        {{"--folder-by", "W", odd}, {"-1", "1", "2", "3", "4", "5", "(no value)"}, 0, ""},
        {{"--color-by", "V", "--breaks", "equal", "--classes", "2", rows},
         {"1" + kDash + "2", "2" + kDash + "3"},
         0,
         ""},
        {{"--color-by", "K", rows}, {"a", "c"}, 0, ""},
        {{"--folder-by", "K", rows}, {"a", "c"}, 0, ""},
    };
    int n = 0;
    for (const auto& c : cases) {
        Args args = {"--full"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const std::string out = "odd" + std::to_string(++n) + ".kml";
        args.push_back(File(out));
        const clitest::RunResult run = Run(args);
        ASSERT_EQ(run.status, 0) << run.err;
        m_outputs.push_back(File(out));
        const std::string kml = ReadFileBytes(File(out));
        std::vector<std::string> folders;
        for (std::size_t at = kml.find("<Folder><name>"); at != std::string::npos;
             at = kml.find("<Folder><name>", at + 1)) {
            folders.push_back(Between(kml.substr(at), "<name>", "</name>"));
        }
        EXPECT_EQ(folders, c.folders) << out;
        EXPECT_EQ(Count(kml, "<TimeStamp>"), c.times) << out;
        EXPECT_NE(run.err.find(c.note), std::string::npos) << out << ": " << run.err;
    }
}

TEST_F(MapOptions, BadInputIsAUsageErrorThatWritesNothing) {
    const std::string pois = File("pois.shp");
    const std::string districts = File("districts.shp");
    // Two fields alike but for case, and a logical one.
    const std::string twice = File("twice.shp");
    testsupport::WriteShapefile(twice, SHPT_POINT, {{{{127.0, 37.5}}}});
    testsupport::WriteDbf(File("twice.dbf"),
                          {{"Kind", 'C', 8, 0}, {"KIND", 'C', 8, 0}, {"OK", 'L', 1, 0}},
                          {{"a", "b", "T"}});
    const struct {
        Args args;
        std::string error;
    } cases[] = {
        {{"--full", "--color-by", "KIDN", pois},
         "option --color-by KIDN: the table of pois.shp has no such field; its fields are NAME, "
         "KIND, OPENED, START, END"},
        {{"--full", "--color-by", "DENSITY", "--classes", "0", districts},
         "option --classes needs a number of classes from 1 to 9 (the colours of ylorrd), not 0"},
        {{"--full", "--color-by", "DENSITY", "--breaks", "natural", districts},
         "option --breaks needs quantile, equal or jenks, not natural"},
        {{"--full", "--color-by", "DENSITY", "--palette", "rainbow", districts},
         "option --palette needs one of okabe-ito, set2, dark2, paired, ylorrd, blues, greens, "
         "rdbu, rdylbu, not rainbow"},
        {{"--full", "--color", "notacolor", districts},
         "option --color needs a colour #RRGGBB, #RRGGBBAA or RRGGBB, not notacolor"},
        {{"--full", "--opacity", "1.5", districts},
         "option --opacity needs a number from 0 to 1, not 1.5"},
        {{"--full", "--height-field", "NAME", districts},
         "option --height-field NAME: the field holds no numbers but text"},
        {{"--full", "--time-field", "DENSITY", districts},
         "option --time-field DENSITY: the field holds neither dates nor text"},
        {{"--color-by", "DENSITY", "--geometry", "lines", districts},
         "option --color-by shapes the full document, not --geometry lines"},
        {{"--full", "--color", "#00ff00", "--color-by", "DENSITY", districts},
         "option --color gives every shape one colour, not with --color-by"},
        {{"--full", "--height-scale", "3", districts},
         "option --height-scale needs --height-field"},
        // Every map option that cannot apply is refused as --height-scale is.
        {{"--full", "--classes", "3", districts}, "option --classes needs --color-by"},
        {{"--full", "--breaks", "equal", districts}, "option --breaks needs --color-by"},
        {{"--full", "--color", "#00ff00", "--palette", "blues", districts},
         "option --palette needs --color-by"},
        {{"--full", "--color-by", "REGION", "--classes", "3", districts},
         "options --classes and --breaks make ranges of numbers, and --color-by REGION holds "
         "text"},
        {{"--full", "--color-by", "OPENED", "--breaks", "jenks", pois},
         "options --classes and --breaks make ranges of numbers, and --color-by OPENED holds "
         "dates"},
        {{"--full", "--color-by", "kind", twice},
         "option --color-by kind: the table of twice.shp has several fields of that name in "
         "other case (Kind, KIND); give one of them exactly"},
        {{"--full", "--height-field", "OK", twice},
         "option --height-field OK: the field holds no numbers but logical values"},
        {{"--full", "--time-field", "OPENED", "--time-end", "END", pois},
         "option --time-field gives a time stamp, not with --time-begin or --time-end"},
        {{"--full", "--color-by", "DENSITY", "--line-color", "ff0000ff", districts},
         "option --line-color colours the default style; a styled map takes --color and "
         "--opacity"},
    };
    for (const auto& c : cases) {
        Args args = c.args;
        args.push_back(File("out.kml"));
        const auto run = Run(args);
        EXPECT_EQ(run.status, 64) << c.error;
        EXPECT_EQ(run.err, "sendaro-convert: " + c.error + "\n" + UsageLines());
        EXPECT_FALSE(std::filesystem::exists(File("out.kml"))) << c.error;
    }
}

}  // namespace
