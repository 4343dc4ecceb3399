#pragma once
// The command line of sendaro-convert, parsed into what to do; no environment or settings
// file takes part.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cartography/CartographySettings.h"
#include "filter/WhereExpression.h"
#include "fullkml/FullKmlFormat.h"

namespace cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitInputFailed = 1;
inline constexpr int kExitOutputFailed = 2;
inline constexpr int kExitUsage = 64;

// The most workers -j takes.
inline constexpr unsigned kMaxJobs = 1024;

enum class Action { Convert, Help, Version };
enum class ProgressMode { Auto, Always, Never };

// An input found in a zip archive: its output goes beside the archive, or into -o DIR, under
// the name chosen for it.
struct ArchivedInput {
    std::string archive;     // as the command line names it
    std::string member;      // the .shp's name inside it
    std::string outputName;  // without the extension
};

struct CliOptions {
    Action action = Action::Convert;
    std::vector<std::string> inputs;
    std::string output;     // the one output path given after the single input, or empty; "-"
                            // for the standard output
    std::string outputDir;  // -o DIR: every input goes to DIR/<name>.kml
    bool hasOutputDir = false;
    // --combine OUTPUT: every input a Folder of this one document.
    std::string combine;
    bool hasCombine = false;
    bool quiet = false;
    ProgressMode progress = ProgressMode::Auto;
    // -j N: the workers all conversions share; 0 for one per core.
    unsigned jobs = 0;
    // --kmz: the outputs named by the program (beside the input, in DIR) end in .kmz.
    bool kmz = false;
    // --to-wgs84: coordinates transformed to WGS 84 longitude/latitude.
    bool toWgs84 = false;
    // --source-crs CRS: the inputs' coordinate system, in place of their .prj.
    std::optional<std::string> sourceCrs;
    // The native document, as document describes it (the full document unless --geometry
    // native); with --geometry lines the plain document, and document is not used.
    bool nativeGeometry = false;
    fullkml::FullKmlSettings document;
    // The map options: the native document styled from its attributes; nothing for its one
    // default style.
    std::optional<cartography::CartographySettings> map;
    // --regions: the native document as a KMZ archive of tiles loaded by region.
    bool regions = false;
    // --where EXPR: only the records it holds for, bound to each input's table before the
    // conversions; null for every record.
    std::shared_ptr<const filter::WhereNode> where;
    // The inputs that came from zip archives, by their mounted paths; filled in after parsing.
    std::map<std::string, ArchivedInput> archived;
};

struct ParseResult {
    CliOptions options;
    std::string error;  // empty when the command line is valid
};

// args excludes the program name.
ParseResult ParseArguments(const std::vector<std::string>& args);

// The one-line synopsis printed with every usage error.
const char* UsageLine();

// The full --help text.
const char* HelpText();

}  // namespace cli
