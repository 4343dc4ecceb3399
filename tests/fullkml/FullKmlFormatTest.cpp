// The full document through the streaming engine: the same bytes as the record-at-a-time
// writer, whatever the chunking, and the inputs only this document accepts.

#include "fullkml/FullKmlFormat.h"

#include <gtest/gtest.h>
#include <shapefil.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "fuzz/XmlCheck.h"
#include "tests/fullkml/FullDocumentFixture.h"
#include "tests/support/DbfFixtures.h"
#include "tests/support/TempDir.h"

using namespace fullkml;

namespace {

using fullkmltest::kSquareWithHoleAndStray;
using fullkmltest::ZShape;
using testsupport::ReadFileBytes;

// Every number inside the coordinates elements of kml, in order.
std::vector<double> CoordinatesIn(const std::string& kml) {
    std::vector<double> numbers;
    for (std::size_t at = kml.find("<coordinates>"); at != std::string::npos;
         at = kml.find("<coordinates>", at)) {
        const std::size_t end = kml.find("</coordinates>", at);
        std::string text = kml.substr(at + 13, end - at - 13);
        EXPECT_EQ(text.find_first_of("eE"), std::string::npos) << text;
        for (char& c : text) {
            c = c == ',' ? ' ' : c;
        }
        const char* cursor = text.c_str();
        char* next = nullptr;
        for (double value = std::strtod(cursor, &next); next != cursor;
             value = std::strtod(cursor, &next)) {
            numbers.push_back(value);
            cursor = next;
        }
        at = end;
    }
    return numbers;
}

void MarkRowsDeleted(const std::string& dbfPath, const std::vector<int>& rows) {
    DBFHandle hDBF = DBFOpen(dbfPath.c_str(), "r+b");
    ASSERT_NE(hDBF, nullptr);
    for (const int row : rows) {
        DBFMarkRecordDeleted(hDBF, row, 1);
    }
    DBFClose(hDBF);
}

class FullKmlFormatTest : public ::testing::Test {
protected:
    std::string Write(const std::string& name, int type, const std::vector<ZShape>& shapes,
                      bool table = true) {
        const std::string shp = m_dir.File(name + ".shp");
        fullkmltest::WriteShapes(shp, type, shapes);
        if (table) {
            std::vector<testsupport::DbfRow> rows;
            for (std::size_t i = 0; i < shapes.size(); ++i) {
                // Appended: GCC 12's -Wrestrict misreads operator+ on a literal in optimised
                // builds.
                rows.push_back({std::string("r").append(std::to_string(i)).append(" & co"),
                                std::to_string(i)});
            }
            testsupport::WriteDbf(m_dir.File(name + ".dbf"),
                                  {{"Name", 'C', 10, 0}, {"N", 'N', 5, 0}}, rows);
        }
        return shp;
    }

    struct Converted {
        engine::EngineReport report;
        std::string kml;
    };
    Converted Convert(const std::string& shp, const FullKmlSettings& settings,
                      std::size_t chunkBytes = std::size_t{1} << 20) {
        CFullKmlFormat format(settings);
        engine::EngineSettings engineSettings;
        engineSettings.workers = 3;
        engineSettings.chunkBytes = chunkBytes;
        engine::EnginePlugins plugins;
        plugins.format = &format;
        const std::string kml = shp + ".kml";
        Converted converted{engine::ConvertWithEngine(shp, kml, engineSettings, plugins), {}};
        if (std::filesystem::exists(kml)) {
            converted.kml = ReadFileBytes(kml);
        }
        return converted;
    }

    static FullKmlSettings Full() {
        FullKmlSettings settings;
        settings.attributes = true;
        settings.nameFromNameField = true;
        settings.altitude = true;
        return settings;
    }
    static FullDocumentOptions FullOptions() {
        FullDocumentOptions options;
        options.attributes = true;
        options.nameField = 0;
        options.altitude = true;
        return options;
    }

    testsupport::TempDir m_dir;
};

TEST_F(FullKmlFormatTest, EngineWritesWhatTheRecordWriterWritesForEveryShapeType) {
    ZShape longLine;
    longLine.push_back({{}, {}, {}});
    for (int i = 0; i < 3000; ++i) {
        longLine[0].x.push_back(i * 0.5);
        longLine[0].y.push_back(-i * 0.25);
        longLine[0].z.push_back(i);
    }
    struct Kind {
        const char* name;
        int type;
        std::vector<ZShape> shapes;
    };
    const std::vector<Kind> kinds = {
        {"points", SHPT_POINTZ, {{{{1}, {2}, {3}}}, {}, {{{4}, {5}, {6}}}}},
        {"pointsm", SHPT_POINTM, {{{{1}, {2}, {}}}}},
        {"multipoints", SHPT_MULTIPOINTZ, {{{{1, 2, 3}, {3, 4, 5}, {5, 6, 7}}}, {}}},
        {"lines",
         SHPT_ARCZ,
         {{{{1, 2}, {3, 4}, {7, 8}}}, {{{1}, {2}, {}}, {{3}, {4}, {}}}, longLine}},
        {"linesm", SHPT_ARCM, {{{{1, 2}, {3, 4}, {}}}}},
        {"polygons", SHPT_POLYGONZ, {kSquareWithHoleAndStray, {}, kSquareWithHoleAndStray}},
        {"polygonsm", SHPT_POLYGONM, {kSquareWithHoleAndStray}},
        {"plain", SHPT_POLYGON, {kSquareWithHoleAndStray}},
        {"nulls", SHPT_NULL, {{}, {}}},
    };
    for (const Kind& kind : kinds) {
        const std::string shp = Write(kind.name, kind.type, kind.shapes);
        const std::string expected = fullkmltest::WriteFullKml(shp, "UTF-8", FullOptions()).kml;
        // Small chunks cut the long line into pieces and spread records over the workers.
        for (const std::size_t chunkBytes : {std::size_t{1} << 20, std::size_t{256}}) {
            const Converted converted = Convert(shp, Full(), chunkBytes);
            EXPECT_EQ(converted.report.outcome, engine::EngineOutcome::Completed) << kind.name;
            // Compared as a flag: the documents are long.
            EXPECT_TRUE(converted.kml == expected) << kind.name << " in chunks of " << chunkBytes;
        }
    }
}

TEST_F(FullKmlFormatTest, MissingIndexIsBuiltFromTheShpWithOneNote) {
    const std::string shp = Write("noindex", SHPT_POLYGON, {kSquareWithHoleAndStray, {}});
    const Converted indexed = Convert(shp, Full());
    std::filesystem::remove(m_dir.File("noindex.shx"));
    const Converted sequential = Convert(shp, Full());
    EXPECT_EQ(sequential.report.outcome, engine::EngineOutcome::Completed);
    EXPECT_EQ(sequential.kml, indexed.kml);
    ASSERT_EQ(sequential.report.notes.size(), 1u);
    EXPECT_NE(sequential.report.notes[0].find(".shx"), std::string::npos);
    EXPECT_TRUE(indexed.report.notes.empty());
    // Nothing is written beside the input.
    EXPECT_FALSE(std::filesystem::exists(m_dir.File("noindex.shx")));
}

TEST_F(FullKmlFormatTest, TruncatedShpWithoutIndexKeepsTheWholeRecordsAndCountsTheRest) {
    const std::string shp =
        Write("cut", SHPT_ARC, {{{{1, 2}, {3, 4}, {}}}, {{{5, 6}, {7, 8}, {}}}});
    std::filesystem::remove(m_dir.File("cut.shx"));
    std::filesystem::resize_file(shp, std::filesystem::file_size(shp) - 8);
    const Converted converted = Convert(shp, Full());
    EXPECT_EQ(converted.report.outcome, engine::EngineOutcome::CompletedWithSkippedRecords);
    EXPECT_EQ(converted.report.skippedRecords, 1);
    EXPECT_NE(converted.kml.find("<name>r0 &amp; co</name>"), std::string::npos);
    EXPECT_EQ(converted.kml.find("<name>r1"), std::string::npos);
}

TEST_F(FullKmlFormatTest, WithoutATablePlacemarksHaveNoAttributes) {
    const std::string shp = Write("bare", SHPT_POINT, {{{{1}, {2}, {}}}}, false);
    const Converted converted = Convert(shp, Full());
    EXPECT_EQ(converted.report.outcome, engine::EngineOutcome::Completed);
    EXPECT_EQ(converted.kml, fullkmltest::WriteFullKml(shp, "UTF-8", FullOptions()).kml);
    EXPECT_EQ(converted.kml.find("Schema"), std::string::npos);
    EXPECT_EQ(converted.report.notes,
              std::vector<std::string>{
                  "no table (.dbf) beside the shapefile: the placemarks have no attributes"});
}

// Memory follows the rows the file holds, never the header's count: a header claiming 2^31-1
// rows reads the three there are, and records past the table's real end get no attributes.
TEST_F(FullKmlFormatTest, TableClaimingMoreRowsThanItHoldsReadsOnlyWhatIsThere) {
    const std::string shp =
        Write("claims", SHPT_POINT, {{{{1}, {2}, {}}}, {{{3}, {4}, {}}}, {{{5}, {6}, {}}}});
    const std::string dbf = m_dir.File("claims.dbf");
    const Converted whole = Convert(shp, Full());
    testsupport::SetDbfRecordCount(dbf, 0x7fffffff);
    for (const std::size_t chunkBytes : {std::size_t{1} << 20, std::size_t{64}}) {
        const Converted claimed = Convert(shp, Full(), chunkBytes);
        EXPECT_EQ(claimed.kml, whole.kml) << "in chunks of " << chunkBytes;
        EXPECT_TRUE(claimed.report.notes.empty());
    }

    // Two rows of the three, and part of the third (the file ends in a one-byte end marker).
    const std::uintmax_t rowBytes = 1 + 10 + 5;
    std::filesystem::resize_file(dbf, std::filesystem::file_size(dbf) - 1 - rowBytes + 5);
    const Converted shortTable = Convert(shp, Full(), 64);
    EXPECT_EQ(shortTable.report.outcome, engine::EngineOutcome::Completed);
    EXPECT_NE(shortTable.kml.find("<name>r1 &amp; co</name>"), std::string::npos);
    EXPECT_EQ(shortTable.kml.find("r2 &amp; co"), std::string::npos);
    EXPECT_EQ(shortTable.report.notes,
              std::vector<std::string>{"the table (.dbf) ends before the rows its header claims: "
                                       "1 record past its end has no values from it"});
}

TEST_F(FullKmlFormatTest, MultiPatchIsRefusedNamingTheType) {
    const std::string shp = m_dir.File("patch.shp");
    SHPHandle handle = SHPCreate(shp.c_str(), SHPT_MULTIPATCH);
    SHPClose(handle);
    const Converted converted = Convert(shp, Full());
    EXPECT_EQ(converted.report.outcome, engine::EngineOutcome::InputNotReadable);
    EXPECT_NE(converted.report.reason.find("MultiPatch"), std::string::npos);
}

// One record of a mixed file: its own type, parts and vertices (z the vertex number).
struct RawRecord {
    int type;
    std::vector<int> partStarts;
    int vertices;
};

// Writes records of any type into a file of fileType with shapelib's writer, which takes only
// records of the file's type: the handle's type is switched for each record.
void WriteMixedShapefile(const std::string& path, int fileType,
                         const std::vector<RawRecord>& records) {
    SHPHandle handle = SHPCreate(path.c_str(), fileType);
    for (const RawRecord& record : records) {
        std::vector<double> x;
        std::vector<double> y;
        std::vector<double> z;
        for (int i = 0; i < record.vertices; ++i) {
            x.push_back(i % 2 == 0 ? i : i + 10.0);
            y.push_back(i < 2 ? 0 : 10.0);
            z.push_back(i);
        }
        const std::vector<int> partTypes(record.partStarts.size(), SHPP_TRISTRIP);
        std::vector<int> starts = record.partStarts;
        SHPObject* shape = SHPCreateObject(record.type, -1, static_cast<int>(starts.size()),
                                           starts.data(), partTypes.data(), record.vertices,
                                           x.data(), y.data(), z.data(), nullptr);
        // SHPCreateObject gives every line and polygon at least one part.
        shape->nParts = static_cast<int>(starts.size());
        handle->nShapeType = record.type;
        SHPWriteObject(handle, -1, shape);
        SHPDestroyObject(shape);
    }
    handle->nShapeType = fileType;
    SHPClose(handle);
}

// Each record is written by its own type, as GDAL reads it: a line without parts has no
// geometry (its placemark keeps name and attributes); a record the document cannot hold
// beside the file's type is left out, counted, and named in the reason.
TEST_F(FullKmlFormatTest, EveryRecordIsWrittenByItsOwnTypeOrLeftOutNamingIt) {
    struct Case {
        const char* name;
        int fileType;
        std::vector<RawRecord> records;
        int placemarks;
        int skipped;
        const char* reason;
        std::vector<const char*> contains;
    };
    const RawRecord line{SHPT_ARC, {0}, 2};
    const RawRecord square{SHPT_POLYGON, {0}, 5};
    const RawRecord patch{SHPT_MULTIPATCH, {0}, 4};
    const RawRecord point{SHPT_POINT, {}, 1};
    const std::vector<Case> cases = {
        {"line-without-parts",
         SHPT_ARC,
         {line, {SHPT_ARC, {}, 3}, line},
         3,
         0,
         "",
         {"<name>r1 &amp; co</name>\r\n<styleUrl>#featureStyle</styleUrl>\r\n<ExtendedData>"}},
        {"polygon-without-parts", SHPT_POLYGON, {{SHPT_POLYGON, {}, 4}}, 1, 0, "", {}},
        {"multipatch-in-polygons",
         SHPT_POLYGON,
         {square, patch, square},
         2,
         1,
         "1 MultiPatch record in a Polygon file left out",
         {}},
        {"points-and-multipatch-in-lines",
         SHPT_ARC,
         {point, line, patch, point},
         1,
         3,
         "2 Point records and 1 MultiPatch record in a PolyLine file left out",
         {}},
        {"line-in-points",
         SHPT_POINT,
         {point, line},
         1,
         1,
         "1 PolyLine record in a Point file left out",
         {}},
        {"multipoint-in-points",
         SHPT_POINT,
         {{SHPT_MULTIPOINT, {}, 2}, point},
         1,
         1,
         "1 MultiPoint record in a Point file left out",
         {}},
        {"linez-in-lines",
         SHPT_ARC,
         {line, {SHPT_ARCZ, {0}, 3}},
         2,
         0,
         "",
         {"<LineString>\r\n<altitudeMode>absolute</altitudeMode>\r\n"}},
        {"nulls-in-polygons", SHPT_POLYGON, {{SHPT_NULL, {}, 0}, square}, 2, 0, "", {}},
    };
    for (const Case& c : cases) {
        const std::string shp = m_dir.File(std::string(c.name) + ".shp");
        WriteMixedShapefile(shp, c.fileType, c.records);
        std::vector<testsupport::DbfRow> rows;
        for (std::size_t i = 0; i < c.records.size(); ++i) {
            // Appended: GCC 12's -Wrestrict misreads operator+ on a literal in optimised builds.
            rows.push_back(
                {std::string("r").append(std::to_string(i)).append(" & co"), std::to_string(i)});
        }
        testsupport::WriteDbf(m_dir.File(std::string(c.name) + ".dbf"),
                              {{"Name", 'C', 10, 0}, {"N", 'N', 5, 0}}, rows);
        for (const std::size_t chunkBytes : {std::size_t{1} << 20, std::size_t{60}}) {
            const Converted converted = Convert(shp, Full(), chunkBytes);
            EXPECT_TRUE(fuzzsupport::IsCompleteKml(converted.kml)) << c.name << converted.kml;
            EXPECT_EQ(converted.report.skippedRecords, c.skipped) << c.name;
            EXPECT_EQ(converted.report.outcome,
                      c.skipped > 0 ? engine::EngineOutcome::CompletedWithSkippedRecords
                                    : engine::EngineOutcome::Completed)
                << c.name;
            EXPECT_EQ(converted.report.reason, c.reason) << c.name;
            std::size_t placemarks = 0;
            for (std::size_t at = 0;
                 (at = converted.kml.find("<Placemark>", at)) != std::string::npos; ++at) {
                ++placemarks;
            }
            EXPECT_EQ(placemarks, static_cast<std::size_t>(c.placemarks)) << c.name;
            for (const char* piece : c.contains) {
                EXPECT_NE(converted.kml.find(piece), std::string::npos) << c.name << converted.kml;
            }
        }
    }
}

TEST_F(FullKmlFormatTest, NameFieldAndVerboseCodePageNote) {
    const std::string shp = Write("named", SHPT_POINT, {{{{1}, {2}, {}}}});
    FullKmlSettings settings;
    settings.nameField = "n";  // matched ignoring case
    settings.verbose = true;
    const Converted converted = Convert(shp, settings);
    EXPECT_NE(converted.kml.find("<name>0</name>"), std::string::npos);
    EXPECT_EQ(converted.kml.find("ExtendedData"), std::string::npos);
    ASSERT_EQ(converted.report.notes.size(), 1u);
    EXPECT_EQ(converted.report.notes[0].rfind("table text read as UTF-8 (named.dbf", 0), 0u)
        << converted.report.notes[0];

    settings.nameField = "missing";
    const Converted refused = Convert(shp, settings);
    EXPECT_EQ(refused.report.outcome, engine::EngineOutcome::InputNotReadable);
    EXPECT_EQ(refused.report.reason, "the table has no field missing");
}

TEST_F(FullKmlFormatTest, CoordinatesReadBackAsTheStoredDoubles) {
    // Numbers that six decimals would move, tiny and huge ones, and the sign of zero.
    const std::vector<double> x = {
        126.97800000000001, 0.1 + 0.2, 1e-7, 5e-324, 123456789.123456, -0.0, 1e300, -1e-5, 2.5,
        std::ldexp(1, 53)};
    const std::vector<double> y = {37.566535, 1.0 / 3, -1e-20, 2.2250738585072014e-308, -33.123456,
                                   0,         -1e22,   7,      4503599627370495.5,      90};
    ZShape line{{x, y, {}}};
    const std::string shp = Write("precise", SHPT_ARC, {line});
    FullKmlSettings native;
    const std::vector<double> numbers = CoordinatesIn(Convert(shp, native).kml);
    ASSERT_EQ(numbers.size(), 2 * x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        EXPECT_EQ(std::bit_cast<std::uint64_t>(numbers[2 * i]), std::bit_cast<std::uint64_t>(x[i]))
            << x[i];
        EXPECT_EQ(std::bit_cast<std::uint64_t>(numbers[2 * i + 1]),
                  std::bit_cast<std::uint64_t>(y[i]))
            << y[i];
    }
    // --precision rounds, and nothing else changes.
    native.coordinates.maxDecimals = 2;
    const std::string rounded = Convert(shp, native).kml;
    EXPECT_NE(rounded.find("\r\n126.98,37.57\r\n0.3,0.33\r\n0,-0\r\n0,0\r\n"), std::string::npos);
}

TEST_F(FullKmlFormatTest, RowsMarkedDeletedLeaveTheirRecordsOutWithOneNote) {
    ZShape longLine{{{}, {}, {}}};
    for (int i = 0; i < 3000; ++i) {
        longLine[0].x.push_back(i);
        longLine[0].y.push_back(-i);
    }
    const ZShape shortLine{{{1, 2}, {3, 4}, {}}};
    const std::string shp =
        Write("deleted", SHPT_ARC, {shortLine, longLine, shortLine, longLine, shortLine});
    MarkRowsDeleted(m_dir.File("deleted.dbf"), {1, 2});
    FullKmlSettings geometryOnly;
    const struct {
        const char* what;
        FullKmlSettings settings;
        std::size_t chunkBytes;
    } cases[] = {
        {"full", Full(), std::size_t{1} << 20},
        {"full in small chunks", Full(), 256},
        {"geometry only", geometryOnly, 256},
    };
    for (const auto& c : cases) {
        const Converted converted = Convert(shp, c.settings, c.chunkBytes);
        EXPECT_EQ(converted.report.outcome, engine::EngineOutcome::Completed) << c.what;
        EXPECT_EQ(converted.report.notes,
                  std::vector<std::string>{
                      "2 records whose rows the table (.dbf) marks deleted were left out"})
            << c.what;
        std::size_t placemarks = 0;
        for (std::size_t at = converted.kml.find("<Placemark>"); at != std::string::npos;
             at = converted.kml.find("<Placemark>", at + 1)) {
            ++placemarks;
        }
        EXPECT_EQ(placemarks, 3u) << c.what;
        // Rows 0, 3 and 4 are written; the long line of row 3 whole.
        EXPECT_EQ(CoordinatesIn(converted.kml).size(), 2u * (2 + 3000 + 2)) << c.what;
        if (c.settings.attributes) {
            EXPECT_NE(converted.kml.find("r3 &amp; co"), std::string::npos) << c.what;
            EXPECT_EQ(converted.kml.find("r1 &amp; co"), std::string::npos) << c.what;
            EXPECT_EQ(converted.kml.find("r2 &amp; co"), std::string::npos) << c.what;
        }
    }
    MarkRowsDeleted(m_dir.File("deleted.dbf"), {0});
    EXPECT_EQ(Convert(shp, Full()).report.notes,
              std::vector<std::string>{
                  "3 records whose rows the table (.dbf) marks deleted were left out"});
}

TEST_F(FullKmlFormatTest, SevenBitCodePageOfTheCpgIsDecoded) {
    const std::string shp = m_dir.File("seoul.shp");
    fullkmltest::WriteShapes(shp, SHPT_POINT, {{{{127}, {37.5}, {}}}});
    testsupport::WriteDbf(m_dir.File("seoul.dbf"), {{"NAME", 'C', 30, 0}},
                          {{"\x1b$)C\x0e<-?oF/:0=C\x0f"}});
    testsupport::WriteFileBytes(m_dir.File("seoul.cpg"), "ISO-2022-KR");
    const Converted converted = Convert(shp, Full());
    // 서울특별시
    EXPECT_NE(converted.kml.find(
                  "<name>\xEC\x84\x9C\xEC\x9A\xB8\xED\x8A\xB9\xEB\xB3\x84\xEC\x8B\x9C</name>"),
              std::string::npos);
}

}  // namespace
