#include "cli/CliOptions.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <string_view>

#include "archive/ArchiveInputs.h"
#include "cli/DocumentOptions.h"
#include "cli/MapOptions.h"
#include "cli/OptionParser.h"
#include "cli/RecordOptions.h"
#include "io/OutputFile.h"
#include "io/PathHelpers.h"
#include "kmz/KmzOutput.h"
#include "platform/AsciiCase.h"

namespace cli {

namespace {

bool IsInputName(const std::string& path) {
    return ascii::Lower(io::GetFileExtension(path)) == ".shp" || archive::IsArchiveInput(path);
}

// --help, --version and --quiet.
void RegisterGeneralOptions(COptionParser& parser, CliOptions& o) {
    CLI::App& app = parser.App();
    app.add_flag_callback("-h,--help", [&o] { o.action = Action::Help; });
    app.add_flag_callback("--version", [&o] {
        if (o.action != Action::Help) {
            o.action = Action::Version;
        }
    });
    app.add_flag("-q,--quiet", o.quiet);
}

// --progress and --no-progress: the one given last wins.
void RegisterProgressOptions(COptionParser& parser, CliOptions& o) {
    CLI::App& app = parser.App();
    CLI::Option* always = app.add_flag("--progress");
    CLI::Option* never = app.add_flag("--no-progress");
    parser.AddCheck([&app, &o, always, never] {
        for (const CLI::Option* option : app.parse_order()) {
            if (option == always) {
                o.progress = ProgressMode::Always;
            } else if (option == never) {
                o.progress = ProgressMode::Never;
            }
        }
        return std::string();
    });
}

// --combine OUTPUT: every path is an input, and the output one .kml or .kmz document.
std::string CheckCombine(const CliOptions& o) {
    if (o.hasOutputDir) {
        return "option --combine writes one document, not one per input into -o DIR";
    }
    if (o.combine.empty()) {
        return "option --combine needs an output document, not an empty name";
    }
    if (o.inputs.empty()) {
        return "no input shapefile given";
    }
    for (const std::string& input : o.inputs) {
        if (!IsInputName(input)) {
            return "with --combine every path is an input shapefile or zip archive, and " + input +
                   " is not one";
        }
    }
    if (ascii::Lower(io::GetFileExtension(o.combine)) != ".kml" && !kmz::IsKmzPath(o.combine)) {
        return "option --combine needs an output ending in .kml or .kmz, not " + o.combine;
    }
    return {};
}

// The input paths, the output path after a single input, and -o DIR.
void RegisterPathOptions(COptionParser& parser, CliOptions& o) {
    CLI::Option* outputDir =
        parser.AddValueOption("-o,--output-dir", o.outputDir, "-o", "a directory");
    CLI::Option* combine =
        parser.AddValueOption("--combine", o.combine, "--combine", "an output document");
    parser.App().add_option("paths", o.inputs);
    parser.AddCheck([&o, outputDir, combine]() -> std::string {
        o.hasOutputDir = outputDir->count() > 0;
        o.hasCombine = combine->count() > 0;
        if (o.action != Action::Convert) {
            return {};
        }
        if (o.hasCombine) {
            return CheckCombine(o);
        }
        if (o.hasOutputDir && o.outputDir == io::kStandardOutput) {
            return "option -o needs a directory; the standard output (-) takes one document";
        }
        if (o.inputs.empty()) {
            return "no input shapefile given";
        }
        if (!o.hasOutputDir && o.inputs.size() > 2) {
            return "several inputs need -o DIR";
        }
        if (!o.hasOutputDir && o.inputs.size() == 2) {
            o.output = o.inputs.back();
            o.inputs.pop_back();
            return {};
        }
        // With -o every path is an input: an output path given out of habit is no shapefile.
        for (std::size_t i = 1; i < o.inputs.size(); ++i) {
            if (!IsInputName(o.inputs[i])) {
                return "with -o DIR every path is an input shapefile or zip archive, and " +
                       o.inputs[i] + " is not one";
            }
        }
        return {};
    });
}

// A whole number of workers in decimal, from 1 to kMaxJobs. Rewritten without leading zeros,
// since CLI11 would read "010" as octal.
CLI::Validator WorkerCount() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            const bool digits = !text.empty() && text.size() <= 4 &&
                                std::all_of(text.begin(), text.end(),
                                            [](unsigned char c) { return std::isdigit(c) != 0; });
            const unsigned long workers = digits ? std::stoul(text) : 0;
            if (workers < 1 || workers > kMaxJobs) {
                return "not a number of workers";
            }
            text = std::to_string(workers);
            return {};
        },
        "1-" + std::to_string(kMaxJobs));
}

// -j N / --jobs N.
void RegisterJobOptions(COptionParser& parser, CliOptions& o) {
    parser.AddValidatedOption("-j,--jobs", o.jobs, "-j",
                              "a number of workers from 1 to " + std::to_string(kMaxJobs),
                              WorkerCount());
}

// --kmz. An output named on the command line keeps its name, so with --kmz it must name a
// KMZ document too.
void RegisterKmzOptions(COptionParser& parser, CliOptions& o) {
    parser.App().add_flag("--kmz", o.kmz);
    parser.AddCheck([&o]() -> std::string {
        // An archive's directory is written once its entries are, at offsets a pipe cannot
        // seek back to.
        if (o.action == Action::Convert && (o.kmz || o.regions) &&
            o.output == io::kStandardOutput) {
            return "the standard output (-) takes a .kml document, not a KMZ archive (--kmz, "
                   "--regions)";
        }
        if (o.action == Action::Convert && o.kmz && !o.output.empty() &&
            !kmz::IsKmzPath(o.output)) {
            return "with --kmz the output must end in .kmz, and " + o.output + " does not";
        }
        if (o.action == Action::Convert && o.regions && !o.output.empty() &&
            !kmz::IsKmzPath(o.output)) {
            return "with --regions the output is an archive of tiles: use .kmz, not " + o.output;
        }
        if (o.action == Action::Convert && o.hasCombine) {
            if (o.kmz && !kmz::IsKmzPath(o.combine)) {
                return "with --kmz the output must end in .kmz, and " + o.combine + " does not";
            }
            if (o.regions && !kmz::IsKmzPath(o.combine)) {
                return "with --regions the output is an archive of tiles: use .kmz, not " +
                       o.combine;
            }
        }
        if (o.regions && o.map && !o.map->folderBy.empty()) {
            // A tile holds its placemarks in its Region's folder; folders of values would
            // have to be repeated in every tile.
            return "option --regions does not take --folder-by yet; use --full for folders of "
                   "values";
        }
        return {};
    });
}

// --to-wgs84 and --source-crs CRS. A system named for coordinates that are written as stored
// would do nothing, so --source-crs comes with --to-wgs84 only (which the full document
// takes in).
void RegisterCrsOptions(COptionParser& parser, CliOptions& o) {
    parser.App().add_flag("--to-wgs84", o.toWgs84);
    auto text = std::make_shared<std::string>();
    CLI::Option* sourceCrs =
        parser.AddValueOption("--source-crs", *text, "--source-crs", "a coordinate system");
    parser.AddCheck([&o, sourceCrs, text]() -> std::string {
        if (sourceCrs->count() == 0 || o.action != Action::Convert) {
            return {};
        }
        if (!o.toWgs84) {
            return "option --source-crs needs --to-wgs84 with --geometry lines or native";
        }
        o.sourceCrs = *text;
        return {};
    });
}

}  // namespace

ParseResult ParseArguments(const std::vector<std::string>& args) {
    ParseResult result;
    COptionParser parser;
    RegisterGeneralOptions(parser, result.options);
    RegisterProgressOptions(parser, result.options);
    RegisterPathOptions(parser, result.options);
    RegisterJobOptions(parser, result.options);
    // Before the coordinate-system options, whose checks see what --full turned on, and the
    // KMZ check, which sees --regions and the map options.
    RegisterDocumentOptions(parser, result.options);
    RegisterRecordOptions(parser, result.options);
    RegisterMapOptions(parser, result.options);
    RegisterKmzOptions(parser, result.options);
    RegisterCrsOptions(parser, result.options);
    result.error = parser.Parse(args);
    return result;
}

namespace {

// The usage lines of --help, and of every usage error.
constexpr std::string_view kUsage =
    "Usage: sendaro-convert [options] INPUT.shp [OUTPUT.kml]\n"
    "       sendaro-convert [options] -o DIR INPUT.shp...\n"
    "       sendaro-convert [options] --combine OUTPUT.kml INPUT.shp...\n";

// The text of --help before and after its usage lines.
const char* HelpHead();
const char* HelpBody();

}  // namespace

const char* UsageLine() {
    static const std::string text =
        std::string(kUsage) + "Try 'sendaro-convert --help' for the options.\n";
    return text.c_str();
}

const char* HelpText() {
    static const std::string text = HelpHead() + std::string(kUsage) + HelpBody();
    return text.c_str();
}

namespace {

const char* HelpHead() {
    return "sendaro-convert converts ESRI shapefiles into KML 2.2 documents that Google\n"
           "Earth and other globes open: a placemark per record, named, with its\n"
           "attributes, in WGS 84 longitude/latitude.\n"
           "\n";
}

const char* HelpBody() {
    return "\n"
           "Examples:\n"
           "  $ sendaro-convert countries.shp\n"
           "      writes countries.kml beside it; open that in Google Earth\n"
           "  $ sendaro-convert --color-by POP_EST --kmz countries.shp\n"
           "      a map coloured by the field POP_EST, with its legend: countries.kmz\n"
           "  $ sendaro-convert --regions -o tiles roads/*.shp\n"
           "      big files: tiles/NAME.kmz per input, tiles loaded as the view needs them\n"
           "\n"
           "Options:\n"
           "  -o, --output-dir DIR  write the documents into DIR\n"
           "      --combine OUTPUT  write every input into the one document OUTPUT (.kml\n"
           "                        or .kmz), a Folder per input in the order given;\n"
           "                        with --regions a .kmz with a tree of tiles per input\n"
           "  -j, --jobs N          convert with N worker threads (default: one per core)\n"
           "      --kmz             name the outputs .kmz: write KMZ archives\n"
           "      --to-wgs84        with --geometry: transform the coordinates to WGS 84\n"
           "      --source-crs CRS  the inputs' coordinate system, in place of their .prj\n"
           "                        (EPSG:5186, WKT or a PROJ string)\n"
           "  -q, --quiet           print only the messages that tell of a problem\n"
           "      --verbose         also tell which code page a table is read in, and why\n"
           "      --progress        always draw a progress bar on standard error\n"
           "      --no-progress     never draw it (by default it is drawn on a terminal\n"
           "                        when a conversion takes a while)\n"
           "  -h, --help            print this text\n"
           "      --version         print the version\n"
           "  --                    end of options: every later argument is an input\n"
           "\n"
           "document options (the full document by default):\n"
           "      --full            the full document, as without --geometry: the native\n"
           "                        geometry, the attributes, the names from a field called\n"
           "                        \"name\" in any case if there is one, WGS 84\n"
           "      --regions         the full document as a KMZ of tiles loaded by Region,\n"
           "                        for files of any size, exact vertices when zoomed in;\n"
           "                        the output ends in .kmz. Google Earth Pro honours\n"
           "                        Regions; CesiumJS loads every tile at once and Marble\n"
           "                        shows none: give those the full document\n"
           "      --geometry KIND   native: the native geometry alone, written as stored\n"
           "                        unless with --to-wgs84; lines: the plain document\n"
           "options of the full document (and of --geometry native):\n"
           "      --attributes      the table's fields as a Schema and each record's values\n"
           "                        as ExtendedData\n"
           "      --name-field FIELD  name each placemark from FIELD (a field that the table\n"
           "                        does not have is a usage error that lists its fields)\n"
           "      --altitude        Z values as a third coordinate, altitudeMode absolute\n"
           "      --encoding NAME   the code page of the table's text (\"CP949\", \"UTF-8\",\n"
           "                        \"1252\", ...), over its .cpg file, its language driver\n"
           "                        and the guess from the text itself\n"
           "      --precision N     at most N decimals (0 to 17) in the coordinates, for\n"
           "                        smaller files (by default a coordinate as stored has\n"
           "                        the shortest text that reads back as the stored number,\n"
           "                        a transformed one at most 9 decimals)\n"
           "      --line-color COLOUR  colour of lines: #RRGGBB (opaque), #RRGGBBAA, or\n"
           "                        AABBGGRR as KML writes it, alpha first (default\n"
           "                        #00aaff, opaque azure)\n"
           "      --line-width PIXELS  width of lines, a positive number (default 3)\n"
           "      --fill-color COLOUR  colour of areas, as --line-color (default #00aaff7f,\n"
           "                        azure half transparent so that the map shows through)\n"
           "options that cut the data down:\n"
           "      --where EXPR      only the records for which EXPR holds, in the SQL WHERE\n"
           "                        grammar of ogr2ogr -where (\"POP > 1000 AND NAME LIKE\n"
           "                        'Seo%'\"), in every document, the default one too\n"
           "      --fields A,B,...  with the attributes: only these fields, in this order\n"
           "map options of the full document (each gives every class its shared Style,\n"
           "lines 3 pixels wide unless --line-width, points an icon):\n"
           "      --color-by FIELD  colour by FIELD: a class per value for text, logical and\n"
           "                        date fields and integers with at most 12 values, each\n"
           "                        in a folder of its own, the legend; graduated classes\n"
           "                        of number ranges for other numbers, and for every\n"
           "                        number field with --classes or --breaks\n"
           "      --classes N       graduated classes (default 5, at most the palette's;\n"
           "                        fewer where values repeat); with --color-by a number\n"
           "                        field, as --breaks\n"
           "      --breaks METHOD   quantile (default), equal or jenks (natural breaks,\n"
           "                        exact up to 3,000 values, else on 3,000 sampled evenly)\n"
           "      --palette NAME    with --color-by: okabe-ito (default for values), set2,\n"
           "                        dark2, paired, ylorrd (default for ranges), blues,\n"
           "                        greens, rdbu or rdylbu; the rarest values beyond a\n"
           "                        palette's colours share the class \"other\"\n"
           "      --color #RRGGBB   one colour for every shape (default #00aaff), or\n"
           "                        #RRGGBBAA, whose alpha is the opacity of areas; quote\n"
           "                        it ('#c0504d', since # starts a shell comment) or\n"
           "                        leave the # out of six digits (c0504d)\n"
           "      --opacity X       opacity of areas, 0 to 1 (default 0.5)\n"
           "      --height-field FIELD  extrude every shape FIELD metres above the ground\n"
           "      --height-scale K  with --height-field: FIELD times K metres\n"
           "      --time-field FIELD  a TimeStamp from a date field or ISO 8601 text\n"
           "      --time-begin FIELD  a TimeSpan from FIELD (and --time-end FIELD)\n"
           "      --time-end FIELD  the end of the TimeSpan\n"
           "      --folder-by FIELD  a folder per value of FIELD holding its placemarks\n"
           "                        (not with --regions; the other map options style its\n"
           "                        tiles too)\n"
           "\n"
           "Terms:\n"
           "  full document    the default: per record a placemark, its name, its attributes\n"
           "  plain document   the dialog's: a LineString per line part and ring, no names\n"
           "  native geometry  per record a Point, LineString, Polygon or MultiGeometry\n"
           "  WGS 84           longitude/latitude in degrees, the coordinates globes place\n"
           "  .prj             the file beside the .shp that names its coordinate system\n"
           "  KMZ              the document zipped (doc.kml in a zip), several times smaller\n"
           "  regions          a KMZ of tiles a globe loads by Region as the view needs them\n"
           "\n"
           "Without OUTPUT.kml the document is written beside the input, with the extension\n"
           "\".kml\" (\".kmz\" with --kmz). With -o DIR every input becomes DIR/<name>.kml\n"
           "(DIR is made when missing); each conversion runs on its own (several side by\n"
           "side), and a failed one does not stop the others. An output that is the input,\n"
           "one of its companion files or any file ending in .shp, .shx, .dbf, .prj or .cpg\n"
           "is refused before anything is written. An output ending in .kmz (in any case)\n"
           "is a KMZ archive, compressed on every worker. The output - writes the .kml\n"
           "document to standard output.\n"
           "\n"
           "An input may be a .zip archive, read in place: its one shapefile is converted\n"
           "into a document named after the archive; several need -o DIR (a document\n"
           "each, named after the member), --combine OUTPUT (one document, a Folder\n"
           "each) or one named as ARCHIVE.zip/folder/name.shp.\n"
           "\n"
           "Messages go to standard error, one line each, each starting with the input's\n"
           "name: notes that are no problem (the code page chosen, characters left out or\n"
           "replaced by U+FFFD, a missing .shx, records whose rows the table marks deleted,\n"
           "which --quiet leaves out), the shapes skipped and how many, then one line of\n"
           "what was written (\"roads.shp -> roads.kml: 241 placemarks, 1.2 MB\"), or of why\n"
           "nothing was (\"roads.shp: not converted: ...\"). Several inputs end with a line\n"
           "of how many were converted (\"20 of 21 converted\").\n"
           "\n"
           "Exit status: 0 when every document was written, 1 when an input was not found\n"
           "or not readable, 2 when an output could not be written (2 wins when both\n"
           "happened), 64 for a usage error.\n"
           "\n"
           "The full document transforms every point with PROJ to WGS 84 from the system\n"
           "that --source-crs or the .prj names; an input without either is taken as WGS 84\n"
           "when its bounds fit longitude/latitude (with a note), and any other is not\n"
           "converted (exit 1): name its system with --source-crs. Longitudes beyond 180\n"
           "degrees east or west are wrapped into [-180, 180]; a shape with a point the\n"
           "transformation cannot place or a latitude beyond a pole is skipped and counted.\n"
           "The plain document and --geometry native write coordinates as stored (with a\n"
           "note naming a projected system) unless --to-wgs84 is given.\n";
}

}  // namespace

}  // namespace cli
