#pragma once
// Converts one shapefile bundle both ways, with ConvertShapefile (the conversion behind
// ConvertShpToKml) and with the engine (one worker and several, with chunks small enough that
// records fall on chunk edges), and tells where the two disagree: in the outcome, the skipped
// records, the reason or notes (and so the messages), in whether a document was written, or
// in its bytes.

#include <string>

#include "fuzz/ShapefileBundle.h"

namespace fuzzsupport {

// Empty when every run agreed with ConvertShpToKml; otherwise what differed.
std::string CompareEngineWithConverter(const ShapefileBundle& bundle);

}  // namespace fuzzsupport
