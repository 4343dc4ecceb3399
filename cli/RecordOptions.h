#pragma once
// The options that cut the data down: --where EXPR (only the records it holds for) and
// --fields A,B,... (only these fields in the attributes, in this order).

namespace cli {

class COptionParser;
struct CliOptions;

// Registered after the document options, whose check turns on the attributes of --full.
void RegisterRecordOptions(COptionParser& parser, CliOptions& o);

}  // namespace cli
