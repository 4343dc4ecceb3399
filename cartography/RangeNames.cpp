#include "cartography/RangeNames.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace cartography {

namespace {

// The en dash between the ends of a range.
constexpr char kRangeDash[] = " \xE2\x80\x93 ";
// The most decimals a range's name shows, where no fewer tell its bounds apart.
constexpr int kMostDecimals = 17;

bool ExactAt(const std::vector<double>& values, int decimals) {
    const double scale = std::pow(10.0, decimals);
    return std::all_of(values.begin(), values.end(), [&](double b) {
        // A few units of the last place: a value read from d decimals shows them again.
        return std::fabs(std::round(b * scale) / scale - b) <= 1e-13 * std::max(1.0, std::fabs(b));
    });
}

// Whether the bounds, ascending, stay apart when shown by format with digits.
bool ApartAt(const std::vector<double>& bounds, int digits, const char* format) {
    std::string previous;
    for (const double b : bounds) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, format, digits, b);
        if (buffer == previous) {
            return false;
        }
        previous = buffer;
    }
    return true;
}

// The fewest decimals up to most that show every one of values exactly; -1 when none do.
int FewestExactDecimals(const std::vector<double>& values, int most) {
    for (int d = 0; d <= most; ++d) {
        if (ExactAt(values, d)) {
            return d;
        }
    }
    return -1;
}

// The fewest decimals that show every bound exactly, up to the field's own (a table that
// declares 15 decimals for whole counts gets "248 – 797"), or up to two more where a bound
// needs them (equal intervals of whole numbers, say); for computed bounds (equal intervals)
// the field's decimals are those the data's ends need. Where none is exact: two more than
// the data's ends need, and more while two bounds would look the same. shown: the bounds in
// ascending order; ends: the data's least and largest value.
int RangeDecimals(const std::vector<double>& shown, const std::vector<double>& ends, int decimals,
                  bool computed) {
    decimals = std::clamp(decimals, 0, kMostDecimals);
    const int endDecimals = std::max(FewestExactDecimals(ends, decimals), 0);
    if (computed) {
        decimals = endDecimals;
    }
    const int most = std::max(decimals, std::min(decimals + 2, 6));
    if (const int exact = FewestExactDecimals(shown, most); exact >= 0) {
        return exact;
    }
    int d = endDecimals + 2;
    while (d < kMostDecimals && !ApartAt(shown, d, "%.*f")) {
        ++d;
    }
    return d;
}

// Where plain digits would be absurd: a number of 16 digits or more, or one so small that its
// first digit lies beyond the sixth decimal.
bool IsScientific(double value) {
    return std::fabs(value) >= 1e15 || (value != 0 && std::fabs(value) < 1e-6);
}

bool ExactInScientific(const std::vector<double>& values, int digits) {
    return std::all_of(values.begin(), values.end(), [&](double b) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.*e", digits, b);
        return std::strtod(buffer, nullptr) == b;
    });
}

// The digits after the first of the numbers shown in scientific notation, as RangeDecimals
// finds decimals: the fewest that show every bound exactly (up to five), else one more than
// the data's ends need, and more while two bounds would look the same.
int ScientificDigits(const std::vector<double>& shown, const std::vector<double>& ends) {
    for (int p = 0; p <= 5; ++p) {
        if (ExactInScientific(shown, p)) {
            return p;
        }
    }
    int p = 0;
    while (p < 16 && !ExactInScientific(ends, p)) {
        ++p;
    }
    p = std::min(p + 1, 16);
    while (p < 16 && !ApartAt(shown, p, "%.*e")) {
        ++p;
    }
    return p;
}

}  // namespace

std::vector<std::string> RangeNames(double low, const std::vector<double>& bounds,
                                    int fieldDecimals, bool computed) {
    std::vector<double> shown = {low};
    shown.insert(shown.end(), bounds.begin(), bounds.end());
    std::vector<double> plain;
    std::vector<double> scientific;
    for (const double b : shown) {
        (IsScientific(b) ? scientific : plain).push_back(b);
    }
    std::vector<double> plainEnds;
    std::vector<double> scientificEnds;
    for (const double end : {low, bounds.back()}) {
        (IsScientific(end) ? scientificEnds : plainEnds).push_back(end);
    }
    const int decimals =
        plain.empty() ? 0 : RangeDecimals(plain, plainEnds, fieldDecimals, computed);
    const int digits = scientific.empty() ? 0 : ScientificDigits(scientific, scientificEnds);
    const auto name = [&](double value) {
        if (!IsScientific(value)) {
            return RangeNumber(value, decimals);
        }
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.*e", digits, value);
        return std::string(buffer);
    };
    std::vector<std::string> names;
    for (std::size_t c = 0; c < bounds.size(); ++c) {
        names.push_back(name(shown[c]) + kRangeDash + name(bounds[c]));
    }
    return names;
}

std::string RangeNumber(double value, int decimals) {
    const double size = std::fabs(value);
    std::string digits(static_cast<std::size_t>(std::snprintf(nullptr, 0, "%.*f", decimals, size)),
                       '\0');
    std::snprintf(digits.data(), digits.size() + 1, "%.*f", decimals, size);
    const std::size_t point = std::min(digits.find('.'), digits.size());
    std::string grouped;
    for (std::size_t i = 0; i < point; ++i) {
        if (i > 0 && (point - i) % 3 == 0) {
            grouped += ',';
        }
        grouped += digits[i];
    }
    grouped += digits.substr(point);
    const bool negative = value < 0 && std::strtod(digits.c_str(), nullptr) != 0;
    return negative ? "-" + grouped : grouped;
}

}  // namespace cartography
