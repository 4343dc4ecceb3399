#pragma once
// The options that choose which document is written: the full document by default (one
// placemark per record with its own geometry, names, attributes and style, in WGS 84), the
// native geometry alone, or the plain document of line strings (--geometry lines).

#include <string>

namespace cli {

class COptionParser;
struct CliOptions;

// --geometry, --altitude, --name-field, --attributes, --encoding, --precision, --verbose,
// --line-color, --line-width, --fill-color, --full and --regions (the content of --full, in
// tiles).
void RegisterDocumentOptions(COptionParser& parser, CliOptions& o);

// What --full stands for, added to whatever else was given: the native geometry, the
// attributes, placemark names from a field called "name" in any case unless --name-field
// names one, and WGS 84 longitude/latitude (--to-wgs84). Every option that --full takes in
// is set here.
void ApplyFullOptions(CliOptions& o);

// The usage error of an option of the native document given with --geometry lines.
std::string NeedsNativeGeometry(const std::string& option);

}  // namespace cli
