#pragma once
// The class breaks of a graduated colouring: quantile, equal interval or natural breaks
// (Jenks), as the upper bound of each class.

#include <cstddef>
#include <vector>

namespace cartography {

enum class BreakMethod { Quantile, Equal, Jenks };

// Above this many values, natural breaks are found on this many values taken evenly from
// the sorted data (every n-th order statistic) instead of on all of them: the exact method
// takes time in the square of the values.
inline constexpr std::size_t kJenksExactValues = 3000;

// The upper bound of each class, ascending and distinct, the last the largest value: at most
// classes bounds, fewer when the data has fewer distinct values. sorted: the values in
// ascending order, none NaN; empty gives no bounds.
std::vector<double> ClassBounds(const std::vector<double>& sorted, int classes, BreakMethod method);

// The class of value: the first bound at or above it (values above the last go to the last).
std::size_t ClassOf(const std::vector<double>& bounds, double value);

}  // namespace cartography
