#pragma once
// The shared styles of a styled document as KML text: one Style per class (icon, line,
// fill and the colour of its entry in the places panel), and the folder of a class, so that
// any writer of placemarks (a whole document, the tiles of an archive) can use them.

#include <string>
#include <string_view>
#include <vector>

#include "cartography/Classification.h"

namespace cartography {

// How points are drawn: not at all (files without points), with an icon per class in the
// archive, or with one white icon online that the class's colour tints.
enum class PointIcons { None, ClassFiles, OnlineTinted };

struct StyleLook {
    double opacity = 0.5;         // of areas, 0 to 1
    std::string lineWidth = "3";  // pixels
    PointIcons icons = PointIcons::None;
    // The fill at full opacity: for lines on the ground, which Marble strokes inside with the
    // PolyStyle's colour (Google Earth fills only areas and extruded walls with it).
    bool opaqueFill = false;
    std::string idPrefix;  // of the styles' ids and icons (StyleId)
};

// The id of class's Style and the styleUrl that points at it; prefix sets apart the ids of
// one input of a document of several.
std::string StyleId(std::size_t styleClass, std::string_view prefix = {});
std::string StyleUrl(std::size_t styleClass, std::string_view prefix = {});
// The archive entry of class's icon, which its IconStyle names.
std::string IconEntry(std::size_t styleClass, std::string_view prefix = {});

// KML's colour notation, aabbggrr.
std::string KmlColor(const kml::Rgb& color, double opacity);

// Every class's Style element, each ending its line.
std::string StyleBlock(const std::vector<ValueClass>& classes, const StyleLook& look);

// The start of a Folder named name (UTF-8, escaped here) with the style of styleClass, or no
// style when styleClass is npos; and its end.
std::string FolderHead(std::string_view name, std::size_t styleClass,
                       std::string_view idPrefix = {});
inline constexpr std::string_view kFolderTail = "</Folder>\r\n";

}  // namespace cartography
