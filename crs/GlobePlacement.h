#pragma once
// Longitude and latitude as KML takes them: longitudes in [-180, 180], latitudes in [-90, 90].

#include <cstddef>

namespace crs {

// How far beyond ±180 a longitude is still taken for ±180 itself: a rounding error of the
// source (Natural Earth stores 180.00000000000003), not a point on the other side. A
// billionth of a degree is about 0.1 mm, thousands of times the rounding error of a double
// near 180 and far below any survey's precision.
inline constexpr double kAntimeridianTolerance = 1e-9;

// Puts the longitudes x outside [-180, 180] into it: those within kAntimeridianTolerance
// beyond it at ±180 on their own side, the others wrapped (180.003313 becomes -179.996687;
// those inside keep their exact value). Returns how many points have no place on the globe:
// a latitude y outside [-90, 90], or a coordinate that is not a finite number.
std::size_t PlaceOnGlobe(double* x, const double* y, std::size_t count);

}  // namespace crs
