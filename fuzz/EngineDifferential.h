#pragma once
// Converts one shapefile bundle both ways, with ConvertShpToKml and with the engine (one
// worker and several, with chunks small enough that records fall on chunk edges), and tells
// where the two disagree: in the messages, in whether a document was written, or in its bytes.

#include <string>

#include "fuzz/ShapefileBundle.h"

namespace fuzzsupport {

// Empty when every run agreed with ConvertShpToKml; otherwise what differed.
std::string CompareEngineWithConverter(const ShapefileBundle& bundle);

}  // namespace fuzzsupport
