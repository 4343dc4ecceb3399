#include "cartography/Classification.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "cartography/RangeNames.h"
#include "dbf/FieldValues.h"
#include "encoding/TextDecoder.h"

namespace cartography {

namespace {

// Empty values and the rarest values beyond the palette are greys that no palette here has,
// so that neither looks like a class of its own: a mid grey and a dark grey.
constexpr kml::Rgb kNullColor{0x99, 0x99, 0x99};
constexpr kml::Rgb kOtherColor{0x40, 0x40, 0x40};
constexpr char kNullName[] = "(no value)";
constexpr char kOtherName[] = "other";

bool IsDigits(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A date as the legend shows it; any other text decoded as the document decodes text fields,
// a date field's stored bytes too.
std::string DisplayName(const dbf::DbfFieldInfo& field, const std::string& key,
                        encoding::CTextDecoder& decoder) {
    if (field.nativeType == 'D' && key.size() == 8 && IsDigits(key)) {
        return key.substr(0, 4) + "-" + key.substr(4, 2) + "-" + key.substr(6, 2);
    }
    std::string name;
    decoder.Append(key, name);
    return name;
}

// The distinct values in the order the legend lists them: numbers by value, the rest by
// their text.
std::vector<std::uint32_t> KeysInValueOrder(const FieldColumn& column,
                                            const dbf::DbfFieldInfo& field,
                                            const std::vector<std::string>& names) {
    std::vector<std::uint32_t> order(column.keys.size());
    std::iota(order.begin(), order.end(), 0);
    if (dbf::IsNumberField(field)) {
        std::vector<double> numbers(column.keys.size());
        for (std::size_t k = 0; k < column.keys.size(); ++k) {
            numbers[k] = dbf::FieldNumber(column.keys[k]).value_or(0);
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

Classification Categories(const FieldColumn& column, const dbf::DbfFieldInfo& field,
                          const std::string& fieldName, const std::string& codePage,
                          const PaletteInfo& palette, std::int32_t records, bool colored,
                          bool areas) {
    encoding::CTextDecoder decoder(codePage);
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
        const std::vector<kml::Rgb> colors = PaletteColors(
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

Classification Graduated(const FieldColumn& column, const dbf::DbfFieldInfo& field,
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
        const std::vector<kml::Rgb> colors =
            PaletteColors(palette, static_cast<int>(bounds.size()));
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

bool IsCategorised(const dbf::DbfFieldInfo& field, const FieldColumn& column, bool graduate) {
    if (!dbf::IsNumberField(field)) {
        return true;
    }
    return !graduate && dbf::IsWholeNumberField(field) &&
           column.keys.size() <= kMostIntegerCategories;
}

Classification ClassifyColumn(const FieldColumn& column, const dbf::DbfFieldInfo& field,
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

Classification FolderClasses(const FieldColumn& column, const dbf::DbfFieldInfo& field,
                             const std::string& codePage, std::int32_t records) {
    return Categories(column, field, {}, codePage, *FindPalette(kDefaultQualitative), records,
                      false, false);
}

}  // namespace cartography
