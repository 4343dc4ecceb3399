/*
 * Parses a colour option's text and assigns the caller's colour only on success, so a bad value
 * leaves the earlier one in place.
 */
#include "cli/ColorOption.h"

#include <optional>

namespace cli {

std::string ReadColorOption(const std::string& option, const std::string& text,
                            kml::BareEightDigits bare, kml::Color& color) {
    const std::optional<kml::Color> read = kml::ParseColor(text, bare);
    if (!read) {
        return "option " + option + " needs a colour " + std::string(kml::ColorSpellings(bare)) +
               ", not " + text;
    }
    color = *read;
    return {};
}

}  // namespace cli
