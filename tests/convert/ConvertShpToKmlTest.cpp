#include "convert/ConvertShpToKml.h"

#include <gtest/gtest.h>
#include <shapefil.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "report/ConversionMessages.h"
#include "spatial/ShpFileLayer.h"
#include "tests/support/ShapeFixtures.h"
#include "tests/support/TempDir.h"

namespace {

using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;
using testsupport::WriteShapefile;
using Messages = std::vector<std::string>;

const std::string kCompleted = "Completed";
const std::string kNotFound = "Shp File is not found.";
const std::string kNotReadable = "Shp File is not readable.";
const std::string kNotAccessed = "Kml file is not accessed.";
const std::string kSkipped = "Some shapes could not be read and were skipped.";
const std::string kOldOutput = "an earlier document";

Messages Convert(const std::string& shp, const std::string& kml, HWND progress = nullptr) {
    Messages shown;
    ConvertShpToKml(
        shp, kml, [&](const std::string& text) { shown.push_back(text); }, progress);
    return shown;
}

int Count(const std::string& text, const std::string& piece) {
    int n = 0;
    for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) {
        ++n;
    }
    return n;
}

void WriteDbf(const std::string& path, int records) {
    DBFHandle dbf = DBFCreate(path.c_str());
    ASSERT_NE(dbf, nullptr);
    DBFAddField(dbf, "NAME", FTString, 10, 0);
    for (int i = 0; i < records; ++i) {
        DBFWriteStringAttribute(dbf, i, 0, "road");
    }
    DBFClose(dbf);
}

TEST(ConvertShpToKml, LineFileWithTableGivesOnePlacemarkPerPartAndOneMessage) {
    TempDir dir;
    const std::string shp = dir.File("roads.shp");
    WriteShapefile(shp, SHPT_ARC, testsupport::MakeLineShapes(3, 4));
    WriteDbf(dir.File("roads.dbf"), 3);

    EXPECT_EQ(Convert(shp, dir.File("roads.kml")), Messages{kCompleted});
    const std::string kml = ReadFileBytes(dir.File("roads.kml"));
    EXPECT_EQ(Count(kml, "<Placemark>"), 3);
    EXPECT_NE(kml.find("\r\n3.500000,-2.750000\r\n</coordinates>"), std::string::npos);
}

TEST(ConvertShpToKml, PolygonRingsBecomeLinePlacemarksWithoutATable) {
    TempDir dir;
    const std::string shp = dir.File("blocks.shp");
    const testsupport::Part outer{{0, 0}, {0, 4}, {4, 4}, {4, 0}, {0, 0}};
    const testsupport::Part hole{{1, 1}, {2, 1}, {2, 2}, {1, 1}};
    WriteShapefile(shp, SHPT_POLYGON, {{outer, hole}, {outer}});

    EXPECT_EQ(Convert(shp, dir.File("blocks.kml")), Messages{kCompleted});
    const std::string kml = ReadFileBytes(dir.File("blocks.kml"));
    EXPECT_EQ(Count(kml, "<Placemark>"), 3);
    EXPECT_EQ(Count(kml, "<Polygon>"), 0);
}

TEST(ConvertShpToKml, PointFileGivesADocumentWithoutPlacemarks) {
    TempDir dir;
    const std::string shp = dir.File("wells.shp");
    WriteShapefile(shp, SHPT_POINT, {{{{126.9, 37.5}}}, {{{127.0, 37.6}}}});

    EXPECT_EQ(Convert(shp, dir.File("wells.kml")), Messages{kCompleted});
    const std::string kml = ReadFileBytes(dir.File("wells.kml"));
    EXPECT_EQ(Count(kml, "<Placemark>"), 0);
    EXPECT_EQ(kml.substr(kml.size() - 6), "</kml>");
}

TEST(ConvertShpToKml, UpperCaseExtensionIsConvertedAndItsTableFoundInLowerCase) {
    TempDir dir;
    WriteShapefile(dir.File("roads.shp"), SHPT_ARC, testsupport::MakeLineShapes(2));
    std::filesystem::rename(dir.File("roads.shp"), dir.File("ROADS.SHP"));
    std::filesystem::rename(dir.File("roads.shx"), dir.File("ROADS.SHX"));
    WriteDbf(dir.File("ROADS.dbf"), 2);

    EXPECT_EQ(Convert(dir.File("ROADS.SHP"), dir.File("roads.kml")), Messages{kCompleted});
    EXPECT_EQ(Count(ReadFileBytes(dir.File("roads.kml")), "<Placemark>"), 2);
}

TEST(ConvertShpToKml, SecondRunReplacesTheFirstWithIdenticalBytes) {
    TempDir dir;
    const std::string shp = dir.File("roads.shp");
    const std::string kml = dir.File("roads.kml");
    WriteShapefile(shp, SHPT_ARC, testsupport::MakeLineShapes(5, 3));

    ASSERT_EQ(Convert(shp, kml), Messages{kCompleted});
    const std::string first = ReadFileBytes(kml);
    WriteFileBytes(kml, first + std::string(1000, 'x'));
    ASSERT_EQ(Convert(shp, kml), Messages{kCompleted});
    EXPECT_EQ(ReadFileBytes(kml), first);
}

TEST(ConvertShpToKml, MissingInputShowsOnlyNotFoundAndLeavesTheOutputAlone) {
    TempDir dir;
    const std::string kml = dir.File("roads.kml");
    WriteFileBytes(kml, kOldOutput);

    for (const std::string& shp : {dir.File("absent.shp"), std::string()}) {
        EXPECT_EQ(Convert(shp, kml), Messages{kNotFound}) << shp;
    }
    EXPECT_EQ(ReadFileBytes(kml), kOldOutput);
}

TEST(ConvertShpToKml, UnwritableOutputShowsNotAccessedThenCompleted) {
    TempDir dir;
    const std::string shp = dir.File("roads.shp");
    WriteShapefile(shp, SHPT_ARC, testsupport::MakeLineShapes(2));

    for (const std::string& kml : {dir.File("no/such/dir/roads.kml"), std::string()}) {
        EXPECT_EQ(Convert(shp, kml), (Messages{kNotAccessed, kCompleted})) << kml;
    }
}

// Each case leaves a file at shp that exists but that the layer cannot open.
struct UnreadableCase {
    const char* what;
    const char* fileName;
    void (*make)(const std::filesystem::path& shp);
};

std::filesystem::path Index(std::filesystem::path shp) {
    return shp.replace_extension(".shx");
}

const UnreadableCase kUnreadable[] = {
    {"mixed-case extension", "input.Shp",
     [](const std::filesystem::path& shp) {
         const auto lower = std::filesystem::path(shp).replace_extension(".shp");
         WriteShapefile(lower, SHPT_ARC, testsupport::MakeLineShapes(1));
         std::filesystem::rename(lower, shp);
     }},
    {"missing index", "input.shp",
     [](const std::filesystem::path& shp) {
         WriteShapefile(shp, SHPT_ARC, testsupport::MakeLineShapes(1));
         std::filesystem::remove(Index(shp));
     }},
    {"index that is not a shapefile's", "input.shp",
     [](const std::filesystem::path& shp) {
         WriteShapefile(shp, SHPT_ARC, testsupport::MakeLineShapes(1));
         WriteFileBytes(Index(shp), std::string(100, 'z'));
     }},
    {"multipoint", "input.shp",
     [](const std::filesystem::path& shp) {
         WriteShapefile(shp, SHPT_MULTIPOINT, {{{{1, 2}, {3, 4}}}});
     }},
    {"line with Z values", "input.shp",
     [](const std::filesystem::path& shp) {
         WriteShapefile(shp, SHPT_ARCZ, testsupport::MakeLineShapes(1));
     }},
    {"directory", "input.shp",
     [](const std::filesystem::path& shp) { std::filesystem::create_directory(shp); }},
};

TEST(ConvertShpToKml, UnreadableInputShowsOneMessageAndWritesNothing) {
    for (const UnreadableCase& c : kUnreadable) {
        TempDir dir;
        const std::string shp = dir.File(c.fileName);
        const std::string kml = dir.File("input.kml");
        c.make(shp);
        WriteFileBytes(kml, kOldOutput);

        EXPECT_EQ(Convert(shp, kml), Messages{kNotReadable}) << c.what;
        EXPECT_EQ(ReadFileBytes(kml), kOldOutput) << c.what;
    }
}

// Points the index entry of one record past the end of the .shp, so that the record cannot
// be read while the others can.
void DamageRecord(const std::string& shx, int record) {
    std::string bytes = ReadFileBytes(shx);
    const std::size_t entry = 100 + 8 * static_cast<std::size_t>(record);
    bytes[entry] = 0x7f;
    WriteFileBytes(shx, bytes);
}

TEST(ConvertShpToKml, DamagedRecordsAreSkippedAndToldBeforeCompleted) {
    TempDir dir;
    const std::string shp = dir.File("roads.shp");
    WriteShapefile(shp, SHPT_ARC, testsupport::MakeLineShapes(4));
    DamageRecord(dir.File("roads.shx"), 1);

    EXPECT_EQ(Convert(shp, dir.File("roads.kml")), (Messages{kSkipped, kCompleted}));
    const std::string kml = ReadFileBytes(dir.File("roads.kml"));
    EXPECT_EQ(Count(kml, "<Placemark>"), 3);
    EXPECT_EQ(kml.find("1.000000,-1.000000"), std::string::npos);  // record 1's first point
    EXPECT_NE(kml.find("3.000000,-3.000000"), std::string::npos);
}

class RecordingTarget final : public IMessageTarget {
public:
    bool Post(UINT message, WPARAM wParam, LPARAM) noexcept override {
        posted.push_back({message, static_cast<int>(wParam)});
        return true;
    }
    std::vector<std::pair<UINT, int>> posted;
};

TEST(ConvertShpToKml, LoadProgressAndTheWriteReachTheGivenTarget) {
    TempDir dir;
    const std::string shp = dir.File("roads.shp");
    WriteShapefile(shp, SHPT_ARC, testsupport::MakeLineShapes(4));
    RecordingTarget target;

    EXPECT_EQ(Convert(shp, dir.File("roads.kml"), &target), Messages{kCompleted});
    const std::vector<std::pair<UINT, int>> expected = {{WM_LOAD_PROGRESS, 5},
                                                        {WM_LOAD_PROGRESS, 10},
                                                        {WM_LOAD_PROGRESS, 15},
                                                        {WM_LOAD_PROGRESS, 20},
                                                        {report::WM_CONVERT_WRITING, 0}};
    EXPECT_EQ(target.posted, expected);
}

}  // namespace

namespace {

TEST(ConvertShpToKml, AnOutputNamingTheInputOrACompanionIsNotWritten) {
    TempDir dir;
    const std::string shp = dir.File("roads.shp");
    WriteShapefile(shp, SHPT_ARC, testsupport::MakeLineShapes(2));
    for (const char* name : {"roads.shp", "roads.shx", "roads.dbf", "roads.SHX"}) {
        SCOPED_TRACE(name);
        const std::string shx = ReadFileBytes(dir.File("roads.shx"));
        const std::string shpBytes = ReadFileBytes(shp);
        EXPECT_EQ(Convert(shp, dir.File(name)), (Messages{kNotAccessed, kCompleted}));
        EXPECT_EQ(ReadFileBytes(dir.File("roads.shx")), shx);
        EXPECT_EQ(ReadFileBytes(shp), shpBytes);
        EXPECT_FALSE(std::filesystem::exists(dir.File("roads.dbf")));
    }
}

}  // namespace
