#include "cli/MapOptions.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "cli/CliOptions.h"
#include "cli/ColorOption.h"
#include "cli/DocumentOptions.h"
#include "cli/OptionParser.h"
#include "dbf/FieldValues.h"

namespace cli {

namespace {

struct MapTexts {
    std::string classes;
    std::string breaks;
    std::string palette;
    std::string color;
    std::string opacity;
    std::string heightScale;
};

// An option's number, read as the table's numbers are: "0.5", "+2", "1e3".
std::optional<double> Number(const std::string& text) {
    return dbf::FieldNumber(text);
}

std::string CheckClasses(const CLI::Option* classes, const MapTexts& texts,
                         cartography::CartographySettings& map) {
    if (classes->count() == 0) {
        return {};
    }
    const cartography::PaletteInfo* palette =
        map.palette != nullptr ? map.palette
                               : cartography::FindPalette(cartography::kDefaultSequential);
    const std::optional<double> count = Number(texts.classes);
    if (!count || *count != std::floor(*count) || *count < 1 || *count > palette->largest) {
        return "option --classes needs a number of classes from 1 to " +
               std::to_string(palette->largest) + " (the colours of " + std::string(palette->name) +
               "), not " + texts.classes;
    }
    map.classes = static_cast<int>(*count);
    map.graduate = true;
    return {};
}

// Options that only shape the classes of --color-by.
std::string CheckNeedsColorBy(const std::vector<const CLI::Option*>& classing,
                              const cartography::CartographySettings& map) {
    if (!map.colorBy.empty()) {
        return {};
    }
    for (const CLI::Option* option : classing) {
        if (option->count() > 0) {
            return "option " + option->get_name() + " needs --color-by";
        }
    }
    return {};
}

std::string CheckChoices(const CLI::Option* breaks, const CLI::Option* palette,
                         const MapTexts& texts, cartography::CartographySettings& map) {
    if (breaks->count() > 0) {
        map.graduate = true;
        if (texts.breaks == "quantile") {
            map.breaks = cartography::BreakMethod::Quantile;
        } else if (texts.breaks == "equal") {
            map.breaks = cartography::BreakMethod::Equal;
        } else if (texts.breaks == "jenks") {
            map.breaks = cartography::BreakMethod::Jenks;
        } else {
            return "option --breaks needs quantile, equal or jenks, not " + texts.breaks;
        }
    }
    if (palette->count() > 0) {
        map.palette = cartography::FindPalette(texts.palette);
        if (map.palette == nullptr) {
            std::string names;
            for (const cartography::PaletteInfo& info : cartography::Palettes()) {
                names += (names.empty() ? "" : ", ") + std::string(info.name);
            }
            return "option --palette needs one of " + names + ", not " + texts.palette;
        }
    }
    return {};
}

std::string CheckLook(const CLI::Option* color, const CLI::Option* opacity,
                      const CLI::Option* scale, const MapTexts& texts,
                      cartography::CartographySettings& map) {
    if (color->count() > 0) {
        kml::Color read;
        if (std::string error =
                ReadColorOption("--color", texts.color, kml::BareEightDigits::Refused, read);
            !error.empty()) {
            return error;
        }
        if (!map.colorBy.empty()) {
            return "option --color gives every shape one colour, not with --color-by";
        }
        map.color = read.rgb;
        // #RRGGBBAA: the alpha is the opacity of areas, as --opacity gives it.
        if (kml::SpellsAlpha(texts.color)) {
            if (opacity->count() > 0) {
                return "option --color gives the opacity with its alpha, not with --opacity";
            }
            map.opacity = read.alpha / 255.0;
        }
    }
    if (opacity->count() > 0) {
        const std::optional<double> value = Number(texts.opacity);
        if (!value || *value < 0 || *value > 1) {
            return "option --opacity needs a number from 0 to 1, not " + texts.opacity;
        }
        map.opacity = *value;
    }
    if (scale->count() > 0) {
        const std::optional<double> value = Number(texts.heightScale);
        if (!value) {
            return "option --height-scale needs a number, not " + texts.heightScale;
        }
        if (map.heightField.empty()) {
            return "option --height-scale needs --height-field";
        }
        map.heightScale = *value;
    }
    return {};
}

std::string CheckTime(const cartography::CartographySettings& map) {
    if (!map.timeField.empty() && (!map.timeBegin.empty() || !map.timeEnd.empty())) {
        return "option --time-field gives a time stamp, not with --time-begin or --time-end";
    }
    return {};
}

}  // namespace

void RegisterMapOptions(COptionParser& parser, CliOptions& o) {
    CLI::App& app = parser.App();
    auto map = std::make_shared<cartography::CartographySettings>();
    auto texts = std::make_shared<MapTexts>();
    CLI::Option* colorBy =
        parser.AddValueOption("--color-by", map->colorBy, "--color-by", "a field name");
    CLI::Option* classes =
        parser.AddValueOption("--classes", texts->classes, "--classes", "a number of classes");
    CLI::Option* breaks =
        parser.AddValueOption("--breaks", texts->breaks, "--breaks", "quantile, equal or jenks");
    CLI::Option* palette =
        parser.AddValueOption("--palette", texts->palette, "--palette", "a palette name");
    CLI::Option* color = parser.AddValueOption("--color", texts->color, "--color", "a colour");
    CLI::Option* opacity =
        parser.AddValueOption("--opacity", texts->opacity, "--opacity", "a number from 0 to 1");
    CLI::Option* heightField =
        parser.AddValueOption("--height-field", map->heightField, "--height-field", "a field name");
    CLI::Option* heightScale =
        parser.AddValueOption("--height-scale", texts->heightScale, "--height-scale", "a number");
    CLI::Option* timeField =
        parser.AddValueOption("--time-field", map->timeField, "--time-field", "a field name");
    CLI::Option* timeBegin =
        parser.AddValueOption("--time-begin", map->timeBegin, "--time-begin", "a field name");
    CLI::Option* timeEnd =
        parser.AddValueOption("--time-end", map->timeEnd, "--time-end", "a field name");
    CLI::Option* folderBy =
        parser.AddValueOption("--folder-by", map->folderBy, "--folder-by", "a field name");
    const std::vector<CLI::Option*> all = {colorBy,   classes,   breaks,      palette,
                                           color,     opacity,   heightField, heightScale,
                                           timeField, timeBegin, timeEnd,     folderBy};
    parser.AddCheck([=, &app, &o]() -> std::string {
        bool given = false;
        for (const CLI::Option* option : all) {
            if (option->count() == 0) {
                continue;
            }
            given = true;
            if (!o.nativeGeometry) {
                return NeedsNativeGeometry(option->get_name());
            }
        }
        if (!given) {
            return {};
        }
        for (const char* single : {"--line-color", "--fill-color"}) {
            if (app.get_option(single)->count() > 0) {
                return std::string("option ") + single +
                       " colours the default style; a styled map takes --color and --opacity";
            }
        }
        if (app.get_option("--line-width")->count() > 0) {
            map->lineWidth = o.document.style.lineWidth;
        }
        for (const std::string& error :
             {CheckChoices(breaks, palette, *texts, *map), CheckClasses(classes, *texts, *map),
              CheckNeedsColorBy({classes, breaks, palette}, *map),
              CheckLook(color, opacity, heightScale, *texts, *map), CheckTime(*map)}) {
            if (!error.empty()) {
                return error;
            }
        }
        o.map = *map;
        return {};
    });
}

}  // namespace cli
