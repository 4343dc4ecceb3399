#include "cartography/Classification.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

#include "encoding/TextDecoder.h"

namespace {

// Empty values and the rarest values beyond the palette are greys that no palette here uses
// for a class of its own in the same place: ColorBrewer's mid grey and dark grey.
constexpr Rgb kNullColor{0x99, 0x99, 0x99};
constexpr Rgb kOtherColor{0x66, 0x66, 0x66};
constexpr char kNullName[] = "(no value)";
constexpr char kOtherName[] = "other";
// The en dash between the ends of a range.
constexpr char kRangeDash[] = " \xE2\x80\x93 ";

std::string DisplayName(const DbfFieldInfo& field, const std::string& key, CTextDecoder& decoder) {
    if (field.nativeType == 'D' && key.size() == 8) {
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
                std::uint32_t nullClass, std::int32_t records, Classification& result) {
    result.nullClass = nullClass;
    result.classOfRow.reserve(column.keyOfRow.size());
    for (const std::uint32_t key : column.keyOfRow) {
        result.classOfRow.push_back(key == FieldColumn::kNull ? nullClass : classOfKey[key]);
    }
    (void)records;
}

bool HasEmptyRecords(const FieldColumn& column, std::int32_t records) {
    return column.nullRows > 0 || column.keyOfRow.size() < static_cast<std::size_t>(records);
}

Classification Categories(const FieldColumn& column, const DbfFieldInfo& field,
                          const std::string& fieldName, const std::string& codePage,
                          const PaletteInfo& palette, std::int32_t records, bool colored) {
    CTextDecoder decoder(codePage);
    std::vector<std::string> names;
    for (const std::string& key : column.keys) {
        names.push_back(DisplayName(field, key, decoder));
    }
    const std::vector<std::uint32_t> order = KeysInValueOrder(column, field, names);
    // The most frequent values keep a colour of their own, the rest share "other".
    std::vector<bool> kept(column.keys.size(), true);
    const auto largest = static_cast<std::size_t>(palette.largest);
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
            palette, static_cast<int>(std::max<std::size_t>(result.classes.size(), 1)));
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
    AssignRows(column, classOfKey, nullClass, records, result);
    return result;
}

// The fewest decimals that show every bound exactly, up to the field's own (a table that
// declares 15 decimals for whole counts gets "248 – 797"), or up to two more where a bound
// needs them (equal intervals of whole numbers, say); at most 6 where none is exact.
int RangeDecimals(const std::vector<double>& bounds, int decimals) {
    decimals = std::max(decimals, 0);
    const int most = std::max(decimals, std::min(decimals + 2, 6));
    for (int d = 0; d <= most; ++d) {
        const double scale = std::pow(10.0, d);
        const bool exact = std::all_of(bounds.begin(), bounds.end(), [&](double b) {
            return std::fabs(std::round(b * scale) / scale - b) <=
                   1e-9 * std::max(1.0, std::fabs(b));
        });
        if (exact) {
            return d;
        }
    }
    return std::min(most, 6);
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
        std::vector<double> shown = bounds;
        shown.push_back(sorted.front());
        const int decimals = RangeDecimals(shown, field.decimals);
        double low = sorted.front();
        for (std::size_t c = 0; c < bounds.size(); ++c) {
            result.classes.push_back(
                {RangeNumber(low, decimals) + kRangeDash + RangeNumber(bounds[c], decimals),
                 colors[c]});
            low = bounds[c];
        }
    }
    const std::size_t empty = column.numberOfRow.size() - sorted.size() - column.leftOutRows;
    const bool missingRows = column.numberOfRow.size() < static_cast<std::size_t>(records);
    // Without an empty value the rows of no number are only those left out, which are written
    // nowhere: any class will do for them.
    result.nullClass = 0;
    if (empty > 0 || missingRows || bounds.empty()) {
        result.nullClass = static_cast<std::uint32_t>(result.classes.size());
        result.classes.push_back({kNullName, kNullColor});
    }
    result.classOfRow.reserve(column.numberOfRow.size());
    for (const double value : column.numberOfRow) {
        result.classOfRow.push_back(std::isnan(value)
                                        ? result.nullClass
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
        return Categories(column, field, fieldName, codePage, *palette, records, true);
    }
    const PaletteInfo* palette =
        options.palette != nullptr ? options.palette : FindPalette(kDefaultSequential);
    return Graduated(column, field, options, *palette, records);
}

Classification FolderClasses(const FieldColumn& column, const DbfFieldInfo& field,
                             const std::string& codePage, std::int32_t records) {
    return Categories(column, field, {}, codePage, *FindPalette(kDefaultQualitative), records,
                      false);
}

std::string RangeNumber(double value, int decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, std::fabs(value));
    std::string digits = buffer;
    const std::size_t point = std::min(digits.find('.'), digits.size());
    std::string grouped;
    for (std::size_t i = 0; i < point; ++i) {
        if (i > 0 && (point - i) % 3 == 0) {
            grouped += ',';
        }
        grouped += digits[i];
    }
    grouped += digits.substr(point);
    const bool negative = value < 0 && std::strtod(buffer, nullptr) != 0;
    return negative ? "-" + grouped : grouped;
}
