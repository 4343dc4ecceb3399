#include "tests/support/KmlValidator.h"

#include <cstdlib>
#include <filesystem>

namespace testsupport {

std::string KmlValidator() {
    const char* named = std::getenv("SENDARO_KML_VALIDATE");
    const std::string path = named != nullptr ? named : SENDARO_KML_VALIDATE;
    std::error_code error;
    return !path.empty() && std::filesystem::is_regular_file(path, error) ? path : std::string();
}

}  // namespace testsupport
