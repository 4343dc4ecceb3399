// Converts a shapefile made of the fuzzer's bytes to the native document (one placemark per
// record with its own geometry, names, attributes, altitudes) and traps unless:
//   - a completed conversion wrote a document that libxml2 reads as well-formed KML, and any
//     other outcome wrote none;
//   - one worker with tiny chunks, several workers with small chunks and the default chunks
//     give the same report and the same bytes;
//   - the KMZ of the same conversion reports the same and holds exactly doc.kml, byte for
//     byte the .kml;
//   - nothing is left in the folder but the inputs and the output.
//
// Input layout: a byte of document options, a byte of coordinate-system options, then a
// shapefile bundle (fuzz/ShapefileBundle.h). Document options, from the lowest bit:
// attributes; altitudes; names from a field called "name" in any case; the name field "name"
// asked for by name (refused when the table has none); two bits choosing the input's base
// name (plain, XML's special characters, bytes that are no UTF-8, control characters), which
// names the document; the KMZ check; the table read as code page 949 instead of the guess.
// Coordinate-system options: the lowest bit transforms to WGS 84 (--to-wgs84), the next two
// choose the .prj beside the input (none, WGS 84, UTM zone 33 north, text that is no system).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "crs/CrsTransformFactory.h"
#include "engine/Engine.h"
#include "fullkml/FullKmlFormat.h"
#include "fuzz/KmzArchive.h"
#include "fuzz/ScratchDir.h"
#include "fuzz/ShapefileBundle.h"
#include "fuzz/XmlCheck.h"
#include "kmz/KmzOutput.h"

namespace {

using fuzzsupport::ScratchDir;

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "violated: %s\n", what.c_str());
    __builtin_trap();
}

const char* const kBaseNames[] = {"in", "a&b <c> \"d\" 'e'", "\xff\xfe\xc3(", "tab\tbell\x07"};

constexpr char kWgs84Prj[] =
    "GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137.0,"
    "298.257223563]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]]";
constexpr char kUtm33Prj[] =
    "PROJCS[\"WGS_1984_UTM_Zone_33N\",GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\","
    "SPHEROID[\"WGS_1984\",6378137.0,298.257223563]],PRIMEM[\"Greenwich\",0.0],"
    "UNIT[\"Degree\",0.0174532925199433]],PROJECTION[\"Transverse_Mercator\"],"
    "PARAMETER[\"False_Easting\",500000.0],PARAMETER[\"False_Northing\",0.0],"
    "PARAMETER[\"Central_Meridian\",15.0],PARAMETER[\"Scale_Factor\",0.9996],"
    "PARAMETER[\"Latitude_Of_Origin\",0.0],UNIT[\"Meter\",1.0]]";
const char* const kPrjTexts[] = {nullptr, kWgs84Prj, kUtm33Prj, "PROJCS[\"nothing\"]"};

struct Choice {
    fullkml::FullKmlSettings settings;
    std::string base;
    bool kmz = false;
    bool toWgs84 = false;
    const char* prj = nullptr;  // the .prj's text, or null for none
};

Choice Choose(std::uint8_t options, std::uint8_t crs) {
    Choice choice;
    choice.settings.attributes = (options & 0x01) != 0;
    choice.settings.altitude = (options & 0x02) != 0;
    choice.settings.nameFromNameField = (options & 0x04) != 0;
    if ((options & 0x08) != 0) {
        choice.settings.nameField = "name";
    }
    choice.base = kBaseNames[(options >> 4) & 0x03];
    choice.kmz = (options & 0x40) != 0;
    if ((options & 0x80) != 0) {
        choice.settings.encoding = "949";
    }
    choice.toWgs84 = (crs & 0x01) != 0;
    choice.prj = kPrjTexts[(crs >> 1) & 0x03];
    return choice;
}

struct Result {
    report::ConversionReport report;
    std::optional<std::string> document;
    // A KMZ document's entries as minizip reads them back; empty when it cannot.
    std::optional<std::vector<fuzzsupport::ZipEntry>> entries;
};

class CNativeCase {
public:
    CNativeCase(const fuzzsupport::ShapefileBundle& bundle, Choice choice)
        : m_choice(std::move(choice)) {
        Write(".shp", bundle.shp);
        if (bundle.shx) {
            Write(".shx", *bundle.shx);
        }
        if (bundle.dbf) {
            Write(".dbf", *bundle.dbf);
        }
        if (m_choice.prj != nullptr) {
            Write(".prj", m_choice.prj);
        }
    }

    bool Kmz() const { return m_choice.kmz; }

    // One conversion into output, which is read and removed again.
    Result Run(const std::string& output, const engine::EngineSettings& settings) {
        fullkml::CFullKmlFormat format(m_choice.settings);
        // As the command line converts: without --to-wgs84 this only names the system.
        crs::CCrsTransformFactory crs(m_choice.toWgs84 ? crs::CrsMode::ToWgs84
                                                       : crs::CrsMode::AsStored);
        engine::EnginePlugins plugins;
        plugins.format = &format;
        plugins.transform = &crs;
        kmz::KmzPlugins kmz;
        if (kmz::IsKmzPath(output)) {
            kmz.ApplyTo(plugins);
        }
        Result result;
        result.report = engine::ConvertWithEngine(m_dir.File(m_choice.base + ".shp"),
                                                  m_dir.File(output), settings, plugins);
        std::string bytes;
        if (fuzzsupport::ReadBytes(m_dir.File(output), bytes)) {
            result.document = std::move(bytes);
            if (kmz::IsKmzPath(output)) {
                result.entries = fuzzsupport::ReadZipEntries(m_dir.File(output));
            }
        }
        CheckEntries(result.document ? output : std::string());
        std::remove(m_dir.File(output).c_str());
        return result;
    }

private:
    void Write(const std::string& extension, const std::string& bytes) {
        fuzzsupport::WriteBytes(m_dir.File(m_choice.base + extension), bytes);
        m_inputs.push_back(m_choice.base + extension);
    }

    void CheckEntries(const std::string& output) const {
        std::vector<std::string> names = m_inputs;
        if (!output.empty()) {
            names.push_back(output);
        }
        std::sort(names.begin(), names.end());
        std::string expected;
        for (const std::string& name : names) {
            expected += name + ' ';
        }
        if (fuzzsupport::ListEntries(m_dir) != expected) {
            Fail("the conversion left files other than its output: " +
                 fuzzsupport::ListEntries(m_dir));
        }
    }

    Choice m_choice;
    ScratchDir m_dir;
    std::vector<std::string> m_inputs;
};

bool Completed(const report::ConversionReport& report) {
    return report.outcome == report::ConversionOutcome::Completed ||
           report.outcome == report::ConversionOutcome::CompletedWithSkippedRecords;
}

std::string Described(const report::ConversionReport& report) {
    std::string text = std::to_string(static_cast<int>(report.outcome)) + ", " +
                       std::to_string(report.skippedRecords) + " skipped (" +
                       std::to_string(report.untransformedRecords) + " untransformed), '" +
                       report.reason + "'";
    for (const std::string& note : report.notes) {
        text += " [" + note + "]";
    }
    return text;
}

void CheckSameReport(const char* run, const report::ConversionReport& a,
                     const report::ConversionReport& b) {
    if (a.outcome != b.outcome || a.skippedRecords != b.skippedRecords ||
        a.untransformedRecords != b.untransformedRecords || a.reason != b.reason ||
        a.notes != b.notes) {
        Fail(std::string(run) + " reported " + Described(b) + " instead of " + Described(a));
    }
}

void CheckDocument(const Result& result) {
    if (!Completed(result.report)) {
        if (result.document) {
            Fail("a conversion that did not complete left a document: " + Described(result.report));
        }
        if (result.report.outcome == report::ConversionOutcome::OutputNotWritten) {
            Fail("a document in a private folder was not written: " + result.report.reason);
        }
        return;
    }
    if (!result.document) {
        Fail("a completed conversion left no document");
    }
    if (!fuzzsupport::IsCompleteKml(*result.document)) {
        Fail("the document is not complete, well-formed KML");
    }
}

void CheckSameDocument(const char* run, const Result& reference, const Result& other) {
    CheckSameReport(run, reference.report, other.report);
    if (reference.document != other.document) {
        Fail(std::string(run) + " wrote other bytes than one worker with tiny chunks");
    }
}

void CheckKmz(const Result& reference, const Result& kmz) {
    CheckSameReport("the KMZ", reference.report, kmz.report);
    if (reference.document.has_value() != kmz.document.has_value()) {
        Fail("the KMZ and the .kml disagree on writing a document");
    }
    if (!kmz.document) {
        return;
    }
    if (!kmz.entries) {
        Fail("the KMZ does not read back with minizip");
    }
    if (kmz.entries->size() != 1 || (*kmz.entries)[0].name != kmz::kKmzEntryName) {
        Fail("the KMZ does not hold doc.kml alone");
    }
    if ((*kmz.entries)[0].bytes != *reference.document) {
        Fail("the KMZ's doc.kml is not the .kml, byte for byte");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    CNativeCase input(fuzzsupport::SplitShapefileBundle(data + 2, size - 2),
                      Choose(data[0], data[1]));
    // Tiny chunks put record edges and vertex ranges everywhere; the others spread them.
    const Result reference = input.Run("out.kml", {1, 52, 2});
    CheckDocument(reference);
    CheckSameDocument("3 workers, 100-byte chunks", reference, input.Run("out.kml", {3, 100, 0}));
    CheckSameDocument("2 workers, default chunks", reference,
                      input.Run("out.kml", {2, std::size_t{1} << 16, 0}));
    if (input.Kmz()) {
        CheckKmz(reference, input.Run("out.kmz", {2, 100, 0}));
    }
    return 0;
}
