#include "platform/ErrorText.h"

#include <string.h>

std::string ErrorText(int error) {
    char buffer[256];
    // The GNU strerror_r returns the text, in buffer or in static storage of its own.
    return strerror_r(error, buffer, sizeof buffer);
}
