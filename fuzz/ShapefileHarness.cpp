// Runs one whole conversion over a shapefile made of the fuzzer's bytes and traps on any
// outcome the converter does not promise.
//
// Input layout (see fuzz/ShapefileBundle.h): three little-endian 32-bit sizes for the
// .shp, .shx and .dbf files, then the files' bytes in that order; a size with its top bit
// set leaves that file out. The files are written as in.shp, in.shx and in.dbf into a
// private temporary folder and converted to out.kml there. Allowed outcomes:
//   - "Shp File is not readable." alone, and no out.kml;
//   - "Completed", or the skipped-shapes message then "Completed", and an out.kml that
//     ends with "</kml>" and is well-formed XML.
// Nothing but the inputs and out.kml may be left in the folder.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "convert/ConvertShpToKml.h"
#include "fuzz/ScratchDir.h"
#include "fuzz/ShapefileBundle.h"
#include "fuzz/XmlCheck.h"
#include "report/ConversionMessages.h"

namespace {

using fuzzsupport::ScratchDir;

void Fail(const char* what) {
    std::fprintf(stderr, "violated: %s\n", what);
    __builtin_trap();
}

std::string ExpectedEntries(const fuzzsupport::ShapefileBundle& bundle, bool withOutput) {
    std::string entries;
    if (bundle.dbf) {
        entries += "in.dbf ";
    }
    entries += "in.shp ";
    if (bundle.shx) {
        entries += "in.shx ";
    }
    if (withOutput) {
        entries += "out.kml ";
    }
    return entries;
}

void CheckOutcome(const std::vector<std::string>& messages, const ScratchDir& dir,
                  const fuzzsupport::ShapefileBundle& bundle) {
    std::string kml;
    const bool haveOutput = fuzzsupport::ReadBytes(dir.File("out.kml"), kml);
    if (messages == std::vector<std::string>{std::string(report::kMessageShpNotReadable)}) {
        if (haveOutput) {
            Fail("an unreadable shapefile left an output document");
        }
    } else if (messages == std::vector<std::string>{std::string(report::kMessageCompleted)} ||
               messages == std::vector<std::string>{std::string(report::kMessageShapesSkipped),
                                                    std::string(report::kMessageCompleted)}) {
        if (!haveOutput) {
            Fail("a completed conversion left no output document");
        }
        if (!fuzzsupport::IsCompleteKml(kml)) {
            Fail("the output document is not complete, well-formed KML");
        }
    } else {
        for (const auto& message : messages) {
            std::fprintf(stderr, "message: %s\n", message.c_str());
        }
        Fail("the messages are not one of the allowed sequences");
    }
    if (fuzzsupport::ListEntries(dir) != ExpectedEntries(bundle, haveOutput)) {
        std::fprintf(stderr, "left behind: %s\n", fuzzsupport::ListEntries(dir).c_str());
        Fail("the conversion left files other than its output");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto bundle = fuzzsupport::SplitShapefileBundle(data, size);
    ScratchDir dir;
    fuzzsupport::WriteBytes(dir.File("in.shp"), bundle.shp);
    if (bundle.shx) {
        fuzzsupport::WriteBytes(dir.File("in.shx"), *bundle.shx);
    }
    if (bundle.dbf) {
        fuzzsupport::WriteBytes(dir.File("in.dbf"), *bundle.dbf);
    }
    std::vector<std::string> messages;
    ConvertShpToKml(dir.File("in.shp"), dir.File("out.kml"),
                    [&messages](const std::string& text) { messages.push_back(text); });
    CheckOutcome(messages, dir, bundle);
    return 0;
}
