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
// Input layout: one byte of options, then a shapefile bundle (fuzz/ShapefileBundle.h).
// Options, from the lowest bit: attributes; altitudes; names from a field called "name" in
// any case; the name field "name" asked for by name (refused when the table has none); two
// bits choosing the input's base name (plain, XML's special characters, bytes that are no
// UTF-8, control characters), which names the document; the KMZ check; the table read as
// code page 949 instead of the guess.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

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

struct Choice {
    FullKmlSettings settings;
    std::string base;
    bool kmz = false;
};

Choice Choose(std::uint8_t options) {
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
    return choice;
}

struct Result {
    ConversionReport report;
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
    }

    bool Kmz() const { return m_choice.kmz; }

    // One conversion into output, which is read and removed again.
    Result Run(const std::string& output, const engine::EngineSettings& settings) {
        CFullKmlFormat format(m_choice.settings);
        engine::EnginePlugins plugins;
        plugins.format = &format;
        KmzPlugins kmz;
        if (IsKmzPath(output)) {
            kmz.ApplyTo(plugins);
        }
        Result result;
        result.report = engine::ConvertWithEngine(m_dir.File(m_choice.base + ".shp"),
                                                  m_dir.File(output), settings, plugins);
        std::string bytes;
        if (fuzzsupport::ReadBytes(m_dir.File(output), bytes)) {
            result.document = std::move(bytes);
            if (IsKmzPath(output)) {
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
        if (m_dir.ListEntries() != expected) {
            Fail("the conversion left files other than its output: " + m_dir.ListEntries());
        }
    }

    Choice m_choice;
    ScratchDir m_dir;
    std::vector<std::string> m_inputs;
};

bool Completed(const ConversionReport& report) {
    return report.outcome == ConversionOutcome::Completed ||
           report.outcome == ConversionOutcome::CompletedWithSkippedRecords;
}

std::string Described(const ConversionReport& report) {
    std::string text = std::to_string(static_cast<int>(report.outcome)) + ", " +
                       std::to_string(report.skippedRecords) + " skipped (" +
                       std::to_string(report.untransformedRecords) + " untransformed), '" +
                       report.reason + "'";
    for (const std::string& note : report.notes) {
        text += " [" + note + "]";
    }
    return text;
}

void CheckSameReport(const char* run, const ConversionReport& a, const ConversionReport& b) {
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
        if (result.report.outcome == ConversionOutcome::OutputNotWritten) {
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
    if (kmz.entries->size() != 1 || (*kmz.entries)[0].name != kKmzEntryName) {
        Fail("the KMZ does not hold doc.kml alone");
    }
    if ((*kmz.entries)[0].bytes != *reference.document) {
        Fail("the KMZ's doc.kml is not the .kml, byte for byte");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    CNativeCase input(fuzzsupport::SplitShapefileBundle(data + 1, size - 1), Choose(data[0]));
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
