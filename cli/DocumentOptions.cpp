#include "cli/DocumentOptions.h"

#include <algorithm>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "cli/CliOptions.h"
#include "cli/ColorOption.h"
#include "cli/OptionParser.h"
#include "encoding/CodePageNames.h"
#include "fullkml/KmlStyle.h"

namespace cli {

namespace {

bool IsPositiveWidth(const std::string& text) {
    return fullkml::IsKmlWidth(text) &&
           std::any_of(text.begin(), text.end(), [](char c) { return c >= '1' && c <= '9'; });
}

std::string CheckGeometry(const std::string& geometry, CliOptions& o) {
    if (geometry == "native") {
        o.nativeGeometry = true;
    } else if (geometry != "lines") {
        return "option --geometry needs native or lines, not " + geometry;
    }
    return {};
}

// 0 to 17 in decimal digits: the number of decimals that --precision allows.
std::string CheckPrecision(const std::string& text, fullkml::CoordinateFormat& format) {
    const bool digits =
        !text.empty() && text.size() <= 2 &&
        std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!digits || std::stoi(text) > fullkml::kMaxCoordinateDecimals) {
        return "option --precision needs a number of decimals from 0 to " +
               std::to_string(fullkml::kMaxCoordinateDecimals) + ", not " + text;
    }
    format.maxDecimals = std::stoi(text);
    return {};
}

// The texts of --line-color and --fill-color, read into the style once every option is seen.
struct StyleTexts {
    std::string lineColor;
    std::string fillColor;
};

std::string CheckStyle(const CLI::Option* lineColor, const CLI::Option* lineWidth,
                       const CLI::Option* fillColor, const StyleTexts& texts,
                       fullkml::KmlStyle& style) {
    for (const auto& [option, text, color] :
         {std::tuple{lineColor, &texts.lineColor, &style.lineColor},
          std::tuple{fillColor, &texts.fillColor, &style.fillColor}}) {
        if (option->count() == 0) {
            continue;
        }
        if (std::string error =
                ReadColorOption(option->get_name(), *text, kml::BareEightDigits::KmlOrder, *color);
            !error.empty()) {
            return error;
        }
    }
    if (lineWidth->count() > 0 && !IsPositiveWidth(style.lineWidth)) {
        return "option --line-width needs a positive number of pixels, not " + style.lineWidth;
    }
    return {};
}

}  // namespace

void RegisterDocumentOptions(COptionParser& parser, CliOptions& o) {
    CLI::App& app = parser.App();
    fullkml::FullKmlSettings& doc = o.document;
    auto geometry = std::make_shared<std::string>("lines");
    auto encoding = std::make_shared<std::string>();
    auto precision = std::make_shared<std::string>();
    auto style = std::make_shared<StyleTexts>();
    CLI::Option* geometryOption =
        parser.AddValueOption("--geometry", *geometry, "--geometry", "native or lines");
    CLI::Option* full = app.add_flag("--full");
    CLI::Option* regions = app.add_flag("--regions", o.regions);
    app.add_flag("--verbose", doc.verbose);
    // The options below shape the native document only.
    CLI::Option* nameField =
        parser.AddValueOption("--name-field", doc.nameField, "--name-field", "a field name");
    CLI::Option* encodingOption =
        parser.AddValueOption("--encoding", *encoding, "--encoding", "a code page");
    CLI::Option* precisionOption =
        parser.AddValueOption("--precision", *precision, "--precision", "a number of decimals");
    CLI::Option* lineColor =
        parser.AddValueOption("--line-color", style->lineColor, "--line-color", "a colour");
    CLI::Option* lineWidth = parser.AddValueOption("--line-width", doc.style.lineWidth,
                                                   "--line-width", "a width in pixels");
    CLI::Option* fillColor =
        parser.AddValueOption("--fill-color", style->fillColor, "--fill-color", "a colour");
    const std::vector<CLI::Option*> nativeOnly = {app.add_flag("--altitude", doc.altitude),
                                                  app.add_flag("--attributes", doc.attributes),
                                                  nameField,
                                                  encodingOption,
                                                  precisionOption,
                                                  lineColor,
                                                  lineWidth,
                                                  fillColor};
    parser.AddCheck([=, &o]() -> std::string {
        if (std::string error = CheckGeometry(*geometry, o); !error.empty()) {
            return error;
        }
        for (const CLI::Option* option : {full, regions}) {
            if (option->count() > 0 && geometryOption->count() > 0 && !o.nativeGeometry) {
                return "option " + option->get_name() +
                       " writes the native geometry, not --geometry lines";
            }
        }
        // Without --geometry the document is the full one, as with --full.
        if (full->count() > 0 || regions->count() > 0 || geometryOption->count() == 0) {
            ApplyFullOptions(o);
        }
        for (const CLI::Option* option : nativeOnly) {
            if (option->count() > 0 && !o.nativeGeometry) {
                return NeedsNativeGeometry(option->get_name());
            }
        }
        if (encodingOption->count() > 0) {
            if (!encoding::CodePageFromName(*encoding)) {
                return "option --encoding needs a code page that iconv knows, not " + *encoding;
            }
            o.document.encoding = *encoding;
        }
        if (precisionOption->count() > 0) {
            if (std::string error = CheckPrecision(*precision, o.document.coordinates);
                !error.empty()) {
                return error;
            }
        }
        return CheckStyle(lineColor, lineWidth, fillColor, *style, o.document.style);
    });
}

std::string NeedsNativeGeometry(const std::string& option) {
    return "option " + option + " shapes the full document, not --geometry lines";
}

void ApplyFullOptions(CliOptions& o) {
    o.nativeGeometry = true;
    o.document.attributes = true;
    o.document.nameFromNameField = true;
    o.toWgs84 = true;
}

}  // namespace cli
