#pragma once
// The placemarks of an inner tile: the shapes of its thinning order simplified to its pixel,
// as many as its budget holds, simplified again more coarsely where the budget cannot hold
// every piece of a cut shape.

#include <cstdint>
#include <string>

#include "regions/TileSources.h"

namespace regions {

// Appends the placemarks of the inner tile plan.tiles[index] to out in record order and adds
// the vertices they hold to written. False when the spill cannot be read.
bool AppendThinned(const TileSources& sources, std::size_t index, std::string& out,
                   std::uint64_t& written);

}  // namespace regions
