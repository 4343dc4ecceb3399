#pragma once
// The options that style the native document as a map: colours by a field or one colour,
// heights, time and folders from the attributes.

namespace cli {

class COptionParser;
struct CliOptions;

// --color-by, --classes, --breaks, --palette, --color, --opacity, --height-field,
// --height-scale, --time-field, --time-begin, --time-end and --folder-by. Registered after
// the document options, whose --full and --line-width its checks see.
void RegisterMapOptions(COptionParser& parser, CliOptions& o);

}  // namespace cli
