#pragma once
// Longitude and latitude as KML takes them: longitudes in [-180, 180], latitudes in [-90, 90].

#include <cstddef>

// Wraps the longitudes x outside [-180, 180] into it (180.003313 becomes -179.996687; those
// inside keep their exact value) and returns how many points have no place on the globe: a
// latitude y outside [-90, 90], or a coordinate that is not a finite number.
std::size_t PlaceOnGlobe(double* x, const double* y, std::size_t count);
