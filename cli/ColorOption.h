#pragma once
// The value of a colour option (--color, --line-color, --fill-color) read in the one way all
// of them take, with the usage error that names the spellings.

#include <string>

#include "kml/Color.h"

namespace cli {

// Reads text, the value of option, into color; the usage error when it is no colour.
std::string ReadColorOption(const std::string& option, const std::string& text,
                            kml::BareEightDigits bare, kml::Color& color);

}  // namespace cli
