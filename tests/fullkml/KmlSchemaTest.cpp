// Every kind of full document validates against the OGC KML 2.2 schema.

#include <gtest/gtest.h>
#include <shapefil.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/fullkml/FullDocumentFixture.h"
#include "tests/support/DbfFixtures.h"
#include "tests/support/KmlValidator.h"
#include "tests/support/TempDir.h"

using namespace fullkml;

namespace {

using fullkmltest::kSquareWithHoleAndStray;
using fullkmltest::ZShape;

struct Validation {
    int status;
    std::string output;
};

Validation Validate(const std::string& validator, const std::vector<std::string>& files) {
    std::string command = validator;
    for (const std::string& file : files) {
        command += " '" + file + "'";
    }
    command += " 2>&1";
    Validation result{-1, {}};
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return result;
    }
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        result.output += buffer;
    }
    result.status = pclose(pipe);
    return result;
}

TEST(KmlSchemaTest, EveryKindOfDocumentValidates) {
    const std::string validator = testsupport::KmlValidator();
    if (validator.empty()) {
        GTEST_SKIP() << testsupport::kNoKmlValidator;
    }
    testsupport::TempDir dir;
    struct Kind {
        const char* name;
        int type;
        std::vector<ZShape> shapes;
    };
    const std::vector<Kind> kinds = {
        {"points", SHPT_POINTZ, {{{{1}, {2}, {3}}}, {}}},
        {"multipoints", SHPT_MULTIPOINTZ, {{{{1, 2}, {3, 4}, {5, 6}}}}},
        {"lines", SHPT_ARCZ, {{{{1, 2}, {3, 4}, {}}}, {{{1}, {2}, {}}, {{3}, {4}, {}}}}},
        {"polygons", SHPT_POLYGONZ, {kSquareWithHoleAndStray, {}}},
        {"measured", SHPT_POLYGONM, {kSquareWithHoleAndStray}},
    };
    FullDocumentOptions plain;
    FullDocumentOptions full;
    full.attributes = true;
    full.nameField = 0;
    full.altitude = true;
    std::vector<std::string> documents;
    for (const Kind& kind : kinds) {
        const std::string shp = dir.File(std::string(kind.name) + ".shp");
        fullkmltest::WriteShapes(shp, kind.type, kind.shapes);
        testsupport::WriteDbf(dir.File(std::string(kind.name) + ".dbf"),
                              {{"NAME", 'C', 10, 0}, {"N", 'N', 5, 0}, {"OK", 'L', 1, 0}},
                              {{"a & <b>", "1", "T"}, {"", "", ""}});
        for (const auto& [suffix, options] : {std::pair{"-plain", plain}, {"-full", full}}) {
            const std::string kml = dir.File(std::string(kind.name) + suffix + ".kml");
            testsupport::WriteFileBytes(kml, fullkmltest::WriteFullKml(shp, "UTF-8", options).kml);
            documents.push_back(kml);
        }
    }
    const Validation validation = Validate(validator, documents);
    EXPECT_EQ(validation.status, 0) << validation.output;
}

}  // namespace
