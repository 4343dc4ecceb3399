#pragma once
// shapelib's file hooks with its error printer silenced: the library reports failures by results
// and never writes to the user's terminal.

#include <shapefil.h>

namespace shp {

// The default file hooks with an Error hook that discards the message; a fresh copy per call,
// since shapelib's open functions take a mutable pointer and copy it.
SAHooks QuietShapelibHooks();

}  // namespace shp
