#pragma once
// Coordinate lines of a KML coordinates element: "x,y" or "x,y,z", six decimals whatever the
// locale, each ending in CR LF.

#include <string>

// Appends count coordinate lines from the arrays starting at first, going backwards when
// reverse is set (first is then the last vertex written first). z is null for 2-D lines.
void AppendCoordinateLines(const double* x, const double* y, const double* z, int first, int count,
                           bool reverse, std::string& out);
