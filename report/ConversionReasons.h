#pragma once
// The reason lines and the input-overwrite rule every conversion of a shapefile shares, so that
// each way of converting tells the same outcome in the same words.

#include <string>

namespace report {

// Why a file of this shape type is not converted; empty for the types that are (and for a file
// whose type was never read).
std::string RefusedShapeTypeReason(int shapeType);

// Why the output could not be written; error is an errno value, 0 when nothing tells more.
std::string NotWrittenReason(const std::string& kmlPath, int error);

// True when kmlPath is the input or one of its companion files: such an output is not written.
bool WouldOverwriteInput(const std::string& shpPath, const std::string& kmlPath);

// The reason given for an output that WouldOverwriteInput refuses.
std::string OverwriteRefusedReason(const std::string& kmlPath);

}  // namespace report
