#include "cartography/Classification.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

#include "encoding/TextDecoder.h"

namespace {

// Empty values and the rarest values beyond the palette are greys that no palette here has,
// so that neither looks like a class of its own: a mid grey and a dark grey.
constexpr Rgb kNullColor{0x99, 0x99, 0x99};
constexpr Rgb kOtherColor{0x40, 0x40, 0x40};
constexpr char kNullName[] = "(no value)";
constexpr char kOtherName[] = "other";
// The en dash between the ends of a range.
constexpr char kRangeDash[] = " \xE2\x80\x93 ";
// The most decimals a range's name shows, where no fewer tell its bounds apart.
constexpr int kMostDecimals = 17;

bool IsDigits(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A date as the legend shows it; any other text decoded as the document decodes text fields,
// a date field's stored bytes too.
std::string DisplayName(const DbfFieldInfo& field, const std::string& key, CTextDecoder& decoder) {
    if (field.nativeType == 'D' && key.size() == 8 && IsDigits(key)) {
        return key.substr(0, 4) + "-" + key.substr(4, 2) + "-" + key.substr(6, 2);
    }
    std::string name;
    decoder.Append(key, name);
    return name;
}

// The distinct values in the order the legend lists them: numbers by value, the rest by
// their text.
std::vector<std::uint32_t> KeysInValueOrder(const FieldColumn& column, const DbfFieldInfo& field,
                                            const std::vector<std::string>& names) {
    std::vector<std::uint32_t> order(column.keys.size());
    std::iota(order.begin(), order.end(), 0);
    if (IsNumberField(field)) {
        std::vector<double> numbers(column.keys.size());
        for (std::size_t k = 0; k < column.keys.size(); ++k) {
            numbers[k] = std::strtod(column.keys[k].c_str(), nullptr);
        }
        std::stable_sort(order.begin(), order.end(),
                         [&](std::uint32_t a, std::uint32_t b) { return numbers[a] < numbers[b]; });
    } else {
        std::stable_sort(order.begin(), order.end(),
                         [&](std::uint32_t a, std::uint32_t b) { return names[a] < names[b]; });
    }
    return order;
}

void AssignRows(const FieldColumn& column, const std::vector<std::uint32_t>& classOfKey,
                std::uint32_t nullClass, Classification& result) {
    result.nullClass = nullClass;
    result.classOfRow.reserve(column.keyOfRow.size());
    for (const std::uint32_t key : column.keyOfRow) {
        result.classOfRow.push_back(key == FieldColumn::kNull      ? nullClass
                                    : key == FieldColumn::kDeleted ? Classification::kUnwritten
                                                                   : classOfKey[key]);
    }
}

// Records with an empty value: a row with none, or no row at all.
bool HasEmptyRecords(const FieldColumn& column, std::int32_t records) {
    return column.nullRows > 0 ||
           column.keyOfRow.size() < static_cast<std::size_t>(std::max(records, 0));
}

Classification Categories(const FieldColumn& column, const DbfFieldInfo& field,
                          const std::string& fieldName, const std::string& codePage,
                          const PaletteInfo& palette, std::int32_t records, bool colored,
                          bool areas) {
    CTextDecoder decoder(codePage);
    std::vector<std::string> names;
    for (const std::string& key : column.keys) {
        names.push_back(DisplayName(field, key, decoder));
    }
    const std::vector<std::uint32_t> order = KeysInValueOrder(column, field, names);
    // The most frequent values keep a colour of their own, the rest share "other".
    std::vector<bool> kept(column.keys.size(), true);
    const auto largest = static_cast<std::size_t>(UsableColors(palette, areas));
    if (colored && column.keys.size() > largest) {
        std::vector<std::uint32_t> byCount = order;
        std::stable_sort(byCount.begin(), byCount.end(), [&](std::uint32_t a, std::uint32_t b) {
            return column.counts[a] > column.counts[b];
        });
        for (std::size_t i = largest; i < byCount.size(); ++i) {
            kept[byCount[i]] = false;
        }
    }
    Classification result;
    result.categorised = true;
    std::vector<std::uint32_t> classOfKey(column.keys.size(), 0);
    for (const std::uint32_t key : order) {
        if (kept[key]) {
            classOfKey[key] = static_cast<std::uint32_t>(result.classes.size());
            result.classes.push_back({names[key], {}});
        }
    }
    if (colored) {
        const std::vector<Rgb> colors = PaletteColors(
            palette, static_cast<int>(std::clamp<std::size_t>(result.classes.size(), 1, largest)));
        for (std::size_t c = 0; c < result.classes.size(); ++c) {
            result.classes[c].color = colors[c % colors.size()];
        }
    }
    const auto grouped = static_cast<std::size_t>(std::count(kept.begin(), kept.end(), false));
    if (grouped > 0) {
        const auto other = static_cast<std::uint32_t>(result.classes.size());
        result.classes.push_back({kOtherName, kOtherColor});
        for (std::size_t key = 0; key < kept.size(); ++key) {
            if (!kept[key]) {
                classOfKey[key] = other;
            }
        }
        result.notes.push_back("--color-by " + fieldName + ": " +
                               std::to_string(column.keys.size()) + " values, more than the " +
                               std::to_string(largest) + " colours of " +
                               std::string(palette.name) + "; the " + std::to_string(grouped) +
                               " rarest share the class \"other\"");
    }
    std::uint32_t nullClass = 0;
    if (HasEmptyRecords(column, records) || result.classes.empty()) {
        nullClass = static_cast<std::uint32_t>(result.classes.size());
        result.classes.push_back({kNullName, kNullColor});
    }
    AssignRows(column, classOfKey, nullClass, result);
    return result;
}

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

// The name of every class of bounds, from the least value low up: plain digits, with the
// thousands grouped, and scientific notation for numbers too large or too small for them.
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

Classification Graduated(const FieldColumn& column, const DbfFieldInfo& field,
                         const ClassOptions& options, const PaletteInfo& palette,
                         std::int32_t records) {
    std::vector<double> sorted;
    for (const double value : column.numberOfRow) {
        if (!std::isnan(value)) {
            sorted.push_back(value);
        }
    }
    std::sort(sorted.begin(), sorted.end());
    const int classes = std::min(options.classes, palette.largest);
    const std::vector<double> bounds = ClassBounds(sorted, classes, options.breaks);
    Classification result;
    if (!bounds.empty()) {
        const std::vector<Rgb> colors = PaletteColors(palette, static_cast<int>(bounds.size()));
        const std::vector<std::string> names = RangeNames(sorted.front(), bounds, field.decimals,
                                                          options.breaks == BreakMethod::Equal);
        for (std::size_t c = 0; c < bounds.size(); ++c) {
            result.classes.push_back({names[c], colors[c]});
        }
    }
    result.nullClass = static_cast<std::uint32_t>(result.classes.size());
    if (HasEmptyRecords(column, records) || bounds.empty()) {
        result.classes.push_back({kNullName, kNullColor});
    }
    result.classOfRow.reserve(column.numberOfRow.size());
    for (std::size_t row = 0; row < column.numberOfRow.size(); ++row) {
        const double value = column.numberOfRow[row];
        result.classOfRow.push_back(
            column.keyOfRow[row] == FieldColumn::kDeleted ? Classification::kUnwritten
            : std::isnan(value)                           ? result.nullClass
                                : static_cast<std::uint32_t>(ClassOf(bounds, value)));
    }
    return result;
}

}  // namespace

bool IsCategorised(const DbfFieldInfo& field, const FieldColumn& column, bool graduate) {
    if (!IsNumberField(field)) {
        return true;
    }
    return !graduate && IsWholeNumberField(field) && column.keys.size() <= kMostIntegerCategories;
}

Classification ClassifyColumn(const FieldColumn& column, const DbfFieldInfo& field,
                              const std::string& fieldName, const std::string& codePage,
                              const ClassOptions& options, std::int32_t records) {
    if (IsCategorised(field, column, options.graduate)) {
        const PaletteInfo* palette =
            options.palette != nullptr ? options.palette : FindPalette(kDefaultQualitative);
        return Categories(column, field, fieldName, codePage, *palette, records, true,
                          options.areas);
    }
    const PaletteInfo* palette =
        options.palette != nullptr ? options.palette : FindPalette(kDefaultSequential);
    return Graduated(column, field, options, *palette, records);
}

Classification FolderClasses(const FieldColumn& column, const DbfFieldInfo& field,
                             const std::string& codePage, std::int32_t records) {
    return Categories(column, field, {}, codePage, *FindPalette(kDefaultQualitative), records,
                      false, false);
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
