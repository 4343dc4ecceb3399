#pragma once
// The classes of a styled document: from the values of one field, categorised (one class
// per value) or graduated (ranges of numbers), each with its name and colour, and the class
// of every row.

#include <cstdint>
#include <string>
#include <vector>

#include "cartography/ClassBreaks.h"
#include "cartography/FieldColumn.h"
#include "cartography/Palettes.h"
#include "cartography/RangeNames.h"
#include "dbf/DbfRow.h"

namespace cartography {

// Integer fields with at most this many distinct values are categorised, others graduated.
inline constexpr std::size_t kMostIntegerCategories = 12;

struct ValueClass {
    std::string name;  // UTF-8, as the legend shows it
    kml::Rgb color;
};

struct Classification {
    // The class of a deleted row's record, which the document leaves out.
    static constexpr std::uint32_t kUnwritten = 0xffffffffu;

    std::vector<ValueClass> classes;
    std::vector<std::uint32_t> classOfRow;
    // The class of records beyond the table's last row and of empty values.
    std::uint32_t nullClass = 0;
    bool categorised = false;
    std::vector<std::string> notes;

    std::uint32_t ClassOfRecord(std::int32_t record) const {
        return record >= 0 && static_cast<std::size_t>(record) < classOfRow.size()
                   ? classOfRow[static_cast<std::size_t>(record)]
                   : nullClass;
    }
};

struct ClassOptions {
    int classes = 5;
    BreakMethod breaks = BreakMethod::Quantile;
    const PaletteInfo* palette = nullptr;  // null: the default for the kind of field
    // --classes or --breaks was given: a number field is graduated even when it holds few
    // whole values (the population of a dozen municipalities is a quantity, not a category).
    bool graduate = false;
    // The shapes are areas, filled at part opacity: categories take no black (see
    // UsableColors).
    bool areas = false;
};

// Whether the field's values are categorised rather than graduated.
bool IsCategorised(const dbf::DbfFieldInfo& field, const FieldColumn& column,
                   bool graduate = false);

// The classes of column, the values of field; fieldName (UTF-8) and codePage for the names
// and notes. records: the shapefile's record count (rows beyond the table are empty).
Classification ClassifyColumn(const FieldColumn& column, const dbf::DbfFieldInfo& field,
                              const std::string& fieldName, const std::string& codePage,
                              const ClassOptions& options, std::int32_t records);

// One class per distinct value, without colours, in value order and empty values last: the
// folders of --folder-by.
Classification FolderClasses(const FieldColumn& column, const dbf::DbfFieldInfo& field,
                             const std::string& codePage, std::int32_t records);

}  // namespace cartography
