#pragma once
// The named colour palettes of --palette: qualitative ones for categories, sequential and
// diverging ones for graduated classes, with the published colour values.

#include <string>
#include <string_view>
#include <vector>

#include "kml/Color.h"

namespace cartography {

enum class PaletteKind { Qualitative, Sequential, Diverging };

struct PaletteInfo {
    std::string_view name;
    PaletteKind kind;
    int largest;  // the most colours it has
};

// Every palette, in the order --help lists them.
const std::vector<PaletteInfo>& Palettes();
// The palette called name (in any case); null when there is none.
const PaletteInfo* FindPalette(std::string_view name);

// The palettes taken when --palette is not given: Okabe-Ito for categories, YlOrRd for
// graduated classes. Both stay apart for the common kinds of colour blindness.
inline constexpr std::string_view kDefaultQualitative = "okabe-ito";
inline constexpr std::string_view kDefaultSequential = "ylorrd";

// count colours of the palette, 1 <= count <= palette.largest. Palettes published in one
// scheme per number of classes give that scheme (fewer than three: the ends of the
// three-class one); the others give their first count colours.
std::vector<kml::Rgb> PaletteColors(const PaletteInfo& palette, int count);

// The colours a class may take of palette: all of them, except for areas the black that ends
// Okabe-Ito's order. Filled at half opacity, black reads as a hole in the map (or missing
// data) rather than as a class, and darkens whatever lies beneath; as a line or an icon it
// stays a clear colour of its own.
int UsableColors(const PaletteInfo& palette, bool areas);

}  // namespace cartography
