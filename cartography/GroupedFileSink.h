#pragma once
// The sink of a plain .kml with folders: the file itself. What goes out as it comes is
// written straight into it; at the commit each piece that waited is copied to its place in
// the file by the kernel, without a pass through this process's memory.

#include <memory>

#include "engine/OutputSink.h"

namespace cartography {

class CCartography;

// cartography: borrowed.
std::unique_ptr<engine::IOutputSink> NewGroupedFileSink(const CCartography& cartography);

}  // namespace cartography
