#pragma once
// What the user asked of the map: colours by a field or one colour for everything, heights,
// time and folders from the attributes.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "cartography/ClassBreaks.h"
#include "cartography/Palettes.h"
#include "fullkml/KmlStyle.h"

namespace cartography {

struct CartographySettings {
    std::string colorBy;  // --color-by FIELD; empty for one style
    int classes = 5;
    BreakMethod breaks = BreakMethod::Quantile;
    bool graduate = false;  // --classes or --breaks given: number fields are graduated
    const PaletteInfo* palette = nullptr;       // --palette; null for the default of the kind
    std::optional<kml::Rgb> color;              // --color; fullkml::kDefaultColor without it
    double opacity = fullkml::kDefaultOpacity;  // of areas
    std::string lineWidth = fullkml::kDefaultLineWidth;
    std::string heightField;  // --height-field
    double heightScale = 1;
    std::string timeField;  // --time-field: TimeStamp
    std::string timeBegin;  // --time-begin and --time-end: TimeSpan
    std::string timeEnd;
    std::string folderBy;  // --folder-by
    // The rows whose records the document holds (deletion flag first); empty for all of them.
    // The classes and folders come from those rows only.
    std::function<bool(std::string_view)> keepsRow;

    // The placemarks are put into folders: of classes, of values, or both.
    bool HasFolders() const { return !colorBy.empty() || !folderBy.empty(); }
};

}  // namespace cartography
