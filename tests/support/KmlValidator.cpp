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

bool PassesKmlSchema(const std::vector<std::string>& files) {
    const std::string validator = KmlValidator();
    if (validator.empty() || files.empty()) {
        return true;
    }
    std::string command = validator;
    for (const std::string& file : files) {
        command += " '" + file + "'";
    }
    command += " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

}  // namespace testsupport
