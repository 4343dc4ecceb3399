#include "cartography/Palettes.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <map>

#include "platform/AsciiCase.h"

namespace cartography {

namespace {

// Colour values as published:
// - ColorBrewer 2.0, Cynthia A. Brewer, Mark Harrower and The Pennsylvania State University
//   (colorbrewer2.org; the same values as its colorbrewer.js and R's RColorBrewer): one scheme
//   per number of classes for Blues, Greens, YlOrRd, RdBu, RdYlBu; Set2, Dark2 and Paired as
//   their largest scheme, of which every smaller one is the start.
// - Okabe & Ito, "Color Universal Design" (2008), the eight colours of their palette in
//   their order, with black moved last so that it is used only for the eighth category.
using Scheme = std::vector<std::string_view>;

struct PaletteData {
    PaletteInfo info;
    // Sequential and diverging: the scheme of each number of classes, from three up.
    // Qualitative: one scheme, the largest.
    std::vector<Scheme> schemes;
};

const std::vector<PaletteData>& AllPalettes() {
    static const std::vector<PaletteData> palettes = {
        {{"okabe-ito", PaletteKind::Qualitative, 8},
         {{"#E69F00", "#56B4E9", "#009E73", "#F0E442", "#0072B2", "#D55E00", "#CC79A7",
           "#000000"}}},
        {{"set2", PaletteKind::Qualitative, 8},
         {{"#66c2a5", "#fc8d62", "#8da0cb", "#e78ac3", "#a6d854", "#ffd92f", "#e5c494",
           "#b3b3b3"}}},
        {{"dark2", PaletteKind::Qualitative, 8},
         {{"#1b9e77", "#d95f02", "#7570b3", "#e7298a", "#66a61e", "#e6ab02", "#a6761d",
           "#666666"}}},
        {{"paired", PaletteKind::Qualitative, 12},
         {{"#a6cee3", "#1f78b4", "#b2df8a", "#33a02c", "#fb9a99", "#e31a1c", "#fdbf6f", "#ff7f00",
           "#cab2d6", "#6a3d9a", "#ffff99", "#b15928"}}},
        {{"ylorrd", PaletteKind::Sequential, 9},
         {{"#ffeda0", "#feb24c", "#f03b20"},
          {"#ffffb2", "#fecc5c", "#fd8d3c", "#e31a1c"},
          {"#ffffb2", "#fecc5c", "#fd8d3c", "#f03b20", "#bd0026"},
          {"#ffffb2", "#fed976", "#feb24c", "#fd8d3c", "#f03b20", "#bd0026"},
          {"#ffffb2", "#fed976", "#feb24c", "#fd8d3c", "#fc4e2a", "#e31a1c", "#b10026"},
          {"#ffffcc", "#ffeda0", "#fed976", "#feb24c", "#fd8d3c", "#fc4e2a", "#e31a1c", "#b10026"},
          {"#ffffcc", "#ffeda0", "#fed976", "#feb24c", "#fd8d3c", "#fc4e2a", "#e31a1c", "#bd0026",
           "#800026"}}},
        {{"blues", PaletteKind::Sequential, 9},
         {{"#deebf7", "#9ecae1", "#3182bd"},
          {"#eff3ff", "#bdd7e7", "#6baed6", "#2171b5"},
          {"#eff3ff", "#bdd7e7", "#6baed6", "#3182bd", "#08519c"},
          {"#eff3ff", "#c6dbef", "#9ecae1", "#6baed6", "#3182bd", "#08519c"},
          {"#eff3ff", "#c6dbef", "#9ecae1", "#6baed6", "#4292c6", "#2171b5", "#084594"},
          {"#f7fbff", "#deebf7", "#c6dbef", "#9ecae1", "#6baed6", "#4292c6", "#2171b5", "#084594"},
          {"#f7fbff", "#deebf7", "#c6dbef", "#9ecae1", "#6baed6", "#4292c6", "#2171b5", "#08519c",
           "#08306b"}}},
        {{"greens", PaletteKind::Sequential, 9},
         {{"#e5f5e0", "#a1d99b", "#31a354"},
          {"#edf8e9", "#bae4b3", "#74c476", "#238b45"},
          {"#edf8e9", "#bae4b3", "#74c476", "#31a354", "#006d2c"},
          {"#edf8e9", "#c7e9c0", "#a1d99b", "#74c476", "#31a354", "#006d2c"},
          {"#edf8e9", "#c7e9c0", "#a1d99b", "#74c476", "#41ab5d", "#238b45", "#005a32"},
          {"#f7fcf5", "#e5f5e0", "#c7e9c0", "#a1d99b", "#74c476", "#41ab5d", "#238b45", "#005a32"},
          {"#f7fcf5", "#e5f5e0", "#c7e9c0", "#a1d99b", "#74c476", "#41ab5d", "#238b45", "#006d2c",
           "#00441b"}}},
        {{"rdbu", PaletteKind::Diverging, 11},
         {{"#ef8a62", "#f7f7f7", "#67a9cf"},
          {"#ca0020", "#f4a582", "#92c5de", "#0571b0"},
          {"#ca0020", "#f4a582", "#f7f7f7", "#92c5de", "#0571b0"},
          {"#b2182b", "#ef8a62", "#fddbc7", "#d1e5f0", "#67a9cf", "#2166ac"},
          {"#b2182b", "#ef8a62", "#fddbc7", "#f7f7f7", "#d1e5f0", "#67a9cf", "#2166ac"},
          {"#b2182b", "#d6604d", "#f4a582", "#fddbc7", "#d1e5f0", "#92c5de", "#4393c3", "#2166ac"},
          {"#b2182b", "#d6604d", "#f4a582", "#fddbc7", "#f7f7f7", "#d1e5f0", "#92c5de", "#4393c3",
           "#2166ac"},
          {"#67001f", "#b2182b", "#d6604d", "#f4a582", "#fddbc7", "#d1e5f0", "#92c5de", "#4393c3",
           "#2166ac", "#053061"},
          {"#67001f", "#b2182b", "#d6604d", "#f4a582", "#fddbc7", "#f7f7f7", "#d1e5f0", "#92c5de",
           "#4393c3", "#2166ac", "#053061"}}},
        {{"rdylbu", PaletteKind::Diverging, 11},
         {{"#fc8d59", "#ffffbf", "#91bfdb"},
          {"#d7191c", "#fdae61", "#abd9e9", "#2c7bb6"},
          {"#d7191c", "#fdae61", "#ffffbf", "#abd9e9", "#2c7bb6"},
          {"#d73027", "#fc8d59", "#fee090", "#e0f3f8", "#91bfdb", "#4575b4"},
          {"#d73027", "#fc8d59", "#fee090", "#ffffbf", "#e0f3f8", "#91bfdb", "#4575b4"},
          {"#d73027", "#f46d43", "#fdae61", "#fee090", "#e0f3f8", "#abd9e9", "#74add1", "#4575b4"},
          {"#d73027", "#f46d43", "#fdae61", "#fee090", "#ffffbf", "#e0f3f8", "#abd9e9", "#74add1",
           "#4575b4"},
          {"#a50026", "#d73027", "#f46d43", "#fdae61", "#fee090", "#e0f3f8", "#abd9e9", "#74add1",
           "#4575b4", "#313695"},
          {"#a50026", "#d73027", "#f46d43", "#fdae61", "#fee090", "#ffffbf", "#e0f3f8", "#abd9e9",
           "#74add1", "#4575b4", "#313695"}}},
    };
    return palettes;
}

const PaletteData* FindData(std::string_view name) {
    for (const PaletteData& palette : AllPalettes()) {
        if (palette.info.name.size() == name.size() &&
            std::equal(name.begin(), name.end(), palette.info.name.begin(),
                       [](char a, char b) { return ascii::ToLower(a) == b; })) {
            return &palette;
        }
    }
    return nullptr;
}

kml::Rgb Published(std::string_view hex) {
    return kml::ParseColor(hex, kml::BareEightDigits::Refused)->rgb;
}

}  // namespace

const std::vector<PaletteInfo>& Palettes() {
    static const std::vector<PaletteInfo> infos = [] {
        std::vector<PaletteInfo> list;
        for (const PaletteData& palette : AllPalettes()) {
            list.push_back(palette.info);
        }
        return list;
    }();
    return infos;
}

const PaletteInfo* FindPalette(std::string_view name) {
    const PaletteData* data = FindData(name);
    return data != nullptr ? &data->info : nullptr;
}

std::vector<kml::Rgb> PaletteColors(const PaletteInfo& palette, int count) {
    const PaletteData& data = *FindData(palette.name);
    count = std::clamp(count, 1, palette.largest);
    std::vector<kml::Rgb> colors;
    if (palette.kind == PaletteKind::Qualitative) {
        for (int i = 0; i < count; ++i) {
            colors.push_back(Published(data.schemes.front()[static_cast<std::size_t>(i)]));
        }
        return colors;
    }
    const Scheme& scheme = data.schemes[static_cast<std::size_t>(std::max(count, 3) - 3)];
    if (count >= 3) {
        for (std::string_view hex : scheme) {
            colors.push_back(Published(hex));
        }
    } else if (count == 2) {
        colors = {Published(scheme.front()), Published(scheme.back())};
    } else {
        colors = {Published(scheme.back())};
    }
    return colors;
}

int UsableColors(const PaletteInfo& palette, bool areas) {
    if (!areas || palette.kind != PaletteKind::Qualitative) {
        return palette.largest;
    }
    const PaletteData& data = *FindData(palette.name);
    return Published(data.schemes.front().back()) == kml::Rgb{} ? palette.largest - 1
                                                                : palette.largest;
}

}  // namespace cartography
