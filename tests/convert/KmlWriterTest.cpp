#include "convert/KmlWriter.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <filesystem>

#include "spatial/Geometry.h"
#include "tests/convert/KmlTestStores.h"
#include "tests/support/TempDir.h"

namespace {

using kmltest::ExpectedKml;
using kmltest::MakeStore;
using testsupport::FolderEntries;
using testsupport::Part;
using testsupport::ReadFileBytes;
using testsupport::Shape;
using testsupport::TempDir;

// Reports counts as given, negative ones included, which no shapefile record produces; every
// point is (part, index).
class CCountedGeometry : public CGeometry {
public:
    CCountedGeometry(std::int32_t parts, std::int32_t pointsPerPart)
        : CGeometry(0, kGeometryLine), m_nParts(parts), m_nPointsPerPart(pointsPerPart) {}

    void GetExtent(Extent& extent) const override { extent = Extent{}; }
    std::int32_t GetPartCount() const override { return m_nParts; }
    std::int32_t GetPointCount() const override { return 0; }
    std::int32_t GetPartPointCount(std::int32_t) const override { return m_nPointsPerPart; }
    void GetPoint(std::int32_t, Point& point) const override { point = Point{}; }
    void GetPartPoint(std::int32_t part, std::int32_t index, Point& point) const override {
        point = Point{static_cast<double>(part), static_cast<double>(index)};
    }
    bool IsInnerRing(std::int32_t) const override { return false; }
    void SetPoint(std::int32_t, const Point&) override {}

private:
    std::int32_t m_nParts;
    std::int32_t m_nPointsPerPart;
};

std::string WriteAndRead(CGeometryStore& store) {
    TempDir dir;
    const std::string path = dir.File("out.kml");
    EXPECT_TRUE(WriteKmlDocument(path, &store));
    return ReadFileBytes(path);
}

TEST(KmlWriter, WorkedExampleByteForByte) {
    auto example = kmltest::WorkedExampleStore();
    const std::string bytes = WriteAndRead(example->store);
    EXPECT_EQ(bytes, kmltest::kWorkedExampleKml);
    EXPECT_EQ(bytes.size(), 584u);
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 23);
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\r'), 23);
    EXPECT_TRUE(bytes.ends_with("\r\n</kml>"));
}

TEST(KmlWriter, EmptyStoreGivesHeaderStyleAndClosingOnly) {
    auto empty = MakeStore({});
    const std::string bytes = WriteAndRead(empty->store);
    EXPECT_EQ(bytes, ExpectedKml({}));
    EXPECT_EQ(bytes.size(), 258u);
}

TEST(KmlWriter, PartAndPointCountsOfZeroOrLessWriteNothingForThem) {
    struct Case {
        const char* name;
        std::int32_t parts;
        std::int32_t points;
        std::vector<std::vector<std::string>> expected;
    };
    const Case cases[] = {
        {"no parts", 0, 3, {}},
        {"negative part count", -2, 3, {}},
        {"parts with no points", 2, 0, {{}, {}}},
        {"negative point count", 1, -5, {{}}},
        {"two points in each of two parts",
         2,
         2,
         {{"0.000000,0.000000", "0.000000,1.000000"}, {"1.000000,0.000000", "1.000000,1.000000"}}},
    };
    for (const Case& c : cases) {
        Extent extent{};
        CGeometryStore store(kGeometryLine, &extent);
        store.Add(new CCountedGeometry(c.parts, c.points));
        EXPECT_EQ(WriteAndRead(store), ExpectedKml(c.expected)) << c.name;
    }
}

// The same points, the leading ones of each part also offered as arrays: runLength of them,
// however many points the part has.
class CArrayRunGeometry : public CCountedGeometry {
public:
    CArrayRunGeometry(std::int32_t parts, std::int32_t pointsPerPart, std::int32_t runLength)
        : CCountedGeometry(parts, pointsPerPart), m_nRunLength(runLength) {
        for (std::int32_t i = 0; i < kMaxRun; ++i) {
            m_index[i] = i;
            m_part[0][i] = 0;
            m_part[1][i] = 1;
        }
    }
    void GetPartVertices(std::int32_t part, VertexRun& run) const override {
        run = VertexRun{m_part[part], m_index, m_nRunLength};
    }

    static constexpr std::int32_t kMaxRun = 8;

private:
    std::int32_t m_nRunLength;
    double m_index[kMaxRun];
    double m_part[2][kMaxRun];
};

TEST(KmlWriter, PointsOfferedAsArraysGiveTheSameLinesAsOneByOne) {
    struct Case {
        std::int32_t points;
        std::int32_t runLength;
    };
    // A run shorter than the part, as long, longer (only the part's points are written), and
    // none at all.
    for (const Case c :
         {Case{3, 1}, Case{3, 3}, Case{2, CArrayRunGeometry::kMaxRun}, Case{2, 0}, Case{0, 2}}) {
        Extent extent{};
        CGeometryStore byArrays(kGeometryLine, &extent);
        byArrays.Add(new CArrayRunGeometry(2, c.points, c.runLength));
        CGeometryStore oneByOne(kGeometryLine, &extent);
        oneByOne.Add(new CCountedGeometry(2, c.points));
        EXPECT_EQ(WriteAndRead(byArrays), WriteAndRead(oneByOne))
            << c.points << " points, run of " << c.runLength;
    }
}

TEST(KmlWriter, ShapefileRecordsWithoutPartsOrPointsGiveNoCoordinates) {
    // shapelib gives point shapes no parts; an empty first part is a part with no points.
    auto points = MakeStore({Shape{Part{{1, 2}}}, Shape{Part{{3, 4}}}}, SHPT_POINT);
    EXPECT_EQ(WriteAndRead(points->store), ExpectedKml({}));
    auto emptyPart = MakeStore({Shape{Part{}, Part{{5, 6}}}});
    EXPECT_EQ(WriteAndRead(emptyPart->store), ExpectedKml({{}, {"5.000000,6.000000"}}));
}

TEST(KmlWriter, PolygonRingsBecomeLineStringsInRingOrderAndRecordsInStoreOrder) {
    TempDir dir;
    const std::string shp = dir.File("rings.shp");
    const Part outer{{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}};
    const Part inner{{2, 2}, {4, 2}, {4, 4}, {2, 2}};
    const Part second{{-20.125, 5.5}, {-20.125, 6.5}, {-19.0, 6.5}, {-20.125, 5.5}};
    testsupport::WriteShapefile(shp, SHPT_POLYGON, {Shape{outer, inner}, Shape{second}});
    auto store = kmltest::LoadStore(shp, kGeometryPolygon);

    const std::string bytes = WriteAndRead(store->store);
    EXPECT_EQ(bytes, ExpectedKml({{"0.000000,0.000000", "0.000000,10.000000", "10.000000,10.000000",
                                   "10.000000,0.000000", "0.000000,0.000000"},
                                  {"2.000000,2.000000", "4.000000,2.000000", "4.000000,4.000000",
                                   "2.000000,2.000000"},
                                  {"-20.125000,5.500000", "-20.125000,6.500000",
                                   "-19.000000,6.500000", "-20.125000,5.500000"}}));
    EXPECT_EQ(bytes.find("Polygon"), std::string::npos);
}

TEST(KmlWriter, ExistingLongerFileIsReplacedCompletelyKeepingItsMode) {
    TempDir dir;
    const std::string path = dir.File("out.kml");
    testsupport::WriteFileBytes(path, std::string(10000, 'x'));
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    auto empty = MakeStore({});
    ASSERT_TRUE(WriteKmlDocument(path, &empty->store));
    EXPECT_EQ(ReadFileBytes(path), ExpectedKml({}));
    struct stat status {};
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u);
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"out.kml"});
}

TEST(KmlWriter, NewFileGetsTheUmaskModeAndALinkedTargetIsWrittenThroughTheLink) {
    TempDir dir;
    const mode_t previous = umask(027);
    auto example = kmltest::WorkedExampleStore();
    const std::string path = dir.File("new.kml");
    const bool written = WriteKmlDocument(path, &example->store);
    umask(previous);
    ASSERT_TRUE(written);
    struct stat status {};
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u);

    const std::string link = dir.File("link.kml");
    std::filesystem::create_symlink(path, link);
    auto empty = MakeStore({});
    ASSERT_TRUE(WriteKmlDocument(link, &empty->store));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadFileBytes(path), ExpectedKml({}));
    EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"link.kml", "new.kml"}));
}

// Makes a comma-decimal locale the process locale for the test, and C again afterwards.
class KmlWriterInCommaLocale : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr) {
            return;
        }
        const std::string command =
            "localedef -i de_DE -f UTF-8 " + m_locales.File("de_DE.UTF-8") + " >/dev/null 2>&1";
        if (std::system(command.c_str()) == 0) {
            setenv("LOCPATH", m_locales.Path().c_str(), 1);
            if (std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr) {
                return;
            }
        }
        GTEST_SKIP() << "no comma-decimal locale: de_DE.UTF-8 is neither installed nor could "
                        "localedef generate it";
    }
    void TearDown() override {
        std::setlocale(LC_ALL, "C");
        unsetenv("LOCPATH");
    }

    TempDir m_locales;
};

TEST_F(KmlWriterInCommaLocale, CoordinatesKeepTheFullStop) {
    char text[32];
    std::snprintf(text, sizeof text, "%lf", 1.5);
    ASSERT_STREQ(text, "1,500000") << "the locale must really use a decimal comma";
    auto example = kmltest::WorkedExampleStore();
    EXPECT_EQ(WriteAndRead(example->store), kmltest::kWorkedExampleKml);
}

}  // namespace
