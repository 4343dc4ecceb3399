// Formats every double of the input (eight bytes each, in the machine's byte order) with
// the writer's coordinate formatter and traps where the text differs from the C library's
// "%f", which the documents must match byte for byte.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "kml/FixedDecimal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Exactly the room the formatter may use, on the heap, so that one byte more is caught.
    std::vector<char> text(kml::kFixed6MaxChars);
    char expected[kml::kFixed6MaxChars + 16];
    for (std::size_t at = 0; at + sizeof(double) <= size; at += sizeof(double)) {
        double value = 0.0;
        std::memcpy(&value, data + at, sizeof value);
        const char* end = kml::FormatFixed6(value, text.data());
        const std::string_view formatted(text.data(), static_cast<std::size_t>(end - text.data()));
        const int length = std::snprintf(expected, sizeof expected, "%f", value);
        if (formatted != std::string_view(expected, static_cast<std::size_t>(length))) {
            std::fprintf(stderr, "%a: formatted %.*s, expected %s\n", value,
                         static_cast<int>(formatted.size()), formatted.data(), expected);
            __builtin_trap();
        }
    }
    return 0;
}
