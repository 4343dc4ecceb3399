#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/ConverterTest.h"
#include "tests/kmz/ZipReadBack.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFileBytes;
using Args = std::vector<std::string>;

const char* const kSamples[] = {"seoul-bridges", "seoul-palaces"};

// The sample shapefiles copied into a scratch folder, so that outputs land beside them.
class KmzConvert : public clitest::ConverterTest {
protected:
    void SetUp() override {
        ConverterTest::SetUp();
        for (const char* name : kSamples) {
            clitest::CopySample(name, m_dir.Path());
        }
    }

    // The archive holds doc.kml alone, and it is the sample's golden document.
    void ExpectKmzOf(const std::string& archive, const std::string& sample) const {
        SCOPED_TRACE(archive);
        const std::string extracted = m_scratch.File("doc.kml");
        const kmztest::ZipReport report = kmztest::ReadWithPython(archive, extracted);
        ASSERT_TRUE(report.read);
        EXPECT_EQ(report.entries, std::vector<std::string>{"doc.kml"});
        EXPECT_EQ(report.crc, "ok");
        EXPECT_EQ(ReadFileBytes(extracted), clitest::Golden("lines/" + sample + ".kml"));
        fs::remove(extracted);
    }
};

TEST_F(KmzConvert, OutputNamedKmzInAnyCaseIsAnArchiveOfTheDocument) {
    for (const char* name : {"bridges.kmz", "bridges.KMZ", "bridges.Kmz"}) {
        const auto run = Run({"--geometry", "lines", File("seoul-bridges.shp"), File(name)});
        EXPECT_EQ(run.status, 0) << name;
        // The archive's size is the compression's.
        EXPECT_EQ(run.err.rfind("seoul-bridges.shp -> " + File(name) + ": 5 placemarks, ", 0), 0u)
            << run.err;
        ExpectKmzOf(File(name), "seoul-bridges");
    }
}

TEST_F(KmzConvert, KmzOptionNamesTheOutputsItMakes) {
    fs::create_directory(File("out"));
    const auto inDir = Run({"--geometry", "lines", "--kmz", "-o", File("out"),
                            File("seoul-bridges.shp"), File("seoul-palaces.shp")});
    EXPECT_EQ(inDir.status, 0);
    EXPECT_EQ(inDir.err.rfind(
                  "seoul-bridges.shp -> " + File("out/seoul-bridges.kmz") + ": 5 placemarks, ", 0),
              0u)
        << inDir.err;
    EXPECT_NE(inDir.err.find("\nseoul-palaces.shp -> " + File("out/seoul-palaces.kmz") +
                             ": 4 placemarks, "),
              std::string::npos)
        << inDir.err;
    EXPECT_EQ(inDir.err.substr(inDir.err.size() - 24), " bytes\n2 of 2 converted\n");
    for (const char* name : kSamples) {
        ExpectKmzOf(File("out/" + std::string(name) + ".kmz"), name);
    }
    EXPECT_EQ(testsupport::FolderEntries(File("out")),
              (std::vector<std::string>{"seoul-bridges.kmz", "seoul-palaces.kmz"}));

    const auto beside = Run({"--geometry", "lines", "--kmz", File("seoul-palaces.shp")});
    EXPECT_EQ(beside.status, 0);
    ExpectKmzOf(File("seoul-palaces.kmz"), "seoul-palaces");
    EXPECT_FALSE(fs::exists(File("seoul-palaces.kml")));

    // An output named on the command line must agree with --kmz.
    const auto named = Run({"--kmz", File("seoul-bridges.shp"), File("bridges.kml")});
    EXPECT_EQ(named.status, 64);
    EXPECT_EQ(named.err.rfind("sendaro-convert: with --kmz the output must end in .kmz, and " +
                                  File("bridges.kml") + " does not\n",
                              0),
              0u)
        << named.err;
    EXPECT_FALSE(fs::exists(File("bridges.kml")));
}

TEST_F(KmzConvert, UnwritableArchiveExitsWithTheOutputStatus) {
    const auto run = Run({File("seoul-bridges.shp"), File("missing/bridges.kmz")});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("seoul-bridges.shp: not converted: cannot write " +
                           File("missing/bridges.kmz") + ": No such file or directory\n"),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(fs::exists(File("missing")));
}

}  // namespace
