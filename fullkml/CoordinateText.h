#pragma once
// Coordinates as the native document writes them: the shortest decimal text that reads back as
// the same double, or at most a chosen number of decimals; fixed notation (never an exponent)
// whatever the value and the locale. Coordinate lines are "x,y" or "x,y,z", each ending in CR LF.

#include <cstddef>
#include <string>

namespace fullkml {

// The most decimals --precision takes.
inline constexpr int kMaxCoordinateDecimals = 17;

struct CoordinateFormat {
    static constexpr int kShortest = -1;
    // At most this many decimals (0 to kMaxCoordinateDecimals), the value rounded to them and
    // trailing zeros dropped; kShortest for the shortest text that reads back as the value.
    int maxDecimals = kShortest;
};

// The longest text FormatCoordinate writes: a sign, "0." and the 324 decimals of the smallest
// subnormal's shortest form, or the 309 digits of the largest double.
inline constexpr std::size_t kCoordinateMaxChars = 330;

// Writes the text of value at out (no terminating zero) and returns the end of it; out must have
// room for kCoordinateMaxChars characters. Non-finite values are written "nan", "inf".
char* FormatCoordinate(double value, CoordinateFormat format, char* out) noexcept;

// Appends count coordinate lines from the arrays starting at first, going backwards when
// reverse is set (first is then the last vertex written first). z is null for 2-D lines.
void AppendCoordinateLines(CoordinateFormat format, const double* x, const double* y,
                           const double* z, int first, int count, bool reverse, std::string& out);

}  // namespace fullkml
