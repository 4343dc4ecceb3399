#pragma once
// The names of graduated classes ("1,000 – 5,000"): digits enough to tell the bounds apart,
// scientific notation where plain digits would be absurd ("1e+70").

#include <string>
#include <vector>

namespace cartography {

// The name of each class of bounds (ascending, each a class's upper bound), from the least
// value low up. fieldDecimals: the decimals the field declares; computed: the bounds between
// the ends are computed (equal intervals), not values of the data.
std::vector<std::string> RangeNames(double low, const std::vector<double>& bounds,
                                    int fieldDecimals, bool computed);

// A number as a class range shows it: decimals digits after the point, thousands grouped
// with commas ("1,234.50").
std::string RangeNumber(double value, int decimals);

}  // namespace cartography
