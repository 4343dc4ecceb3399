#pragma once
// Where the OGC KML 2.2 schema's offline validator is, for the tests that check documents
// against it.

#include <string>
#include <vector>

namespace testsupport {

// The validator to run: $SENDARO_KML_VALIDATE when set, otherwise the one the build found
// beside the checkout. Empty when that file does not exist: the caller skips its test.
std::string KmlValidator();

// True when every one of files passes the schema, or when there is no validator to ask.
bool PassesKmlSchema(const std::vector<std::string>& files);

// Why a schema test was skipped.
inline constexpr char kNoKmlValidator[] =
    "no KML schema validator: none beside the checkout (../shared/kml-schema/validate) and "
    "none named by SENDARO_KML_VALIDATE";

}  // namespace testsupport
