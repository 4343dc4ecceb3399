// Converts a shapefile made of the fuzzer's bytes with ConvertShpToKml and with the engine
// (one worker and several, tiny chunks) and traps unless the messages and the documents are
// identical. Input layout: see fuzz/ShapefileBundle.h.

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "fuzz/EngineDifferential.h"
#include "fuzz/ShapefileBundle.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string difference =
        fuzzsupport::CompareEngineWithConverter(fuzzsupport::SplitShapefileBundle(data, size));
    if (!difference.empty()) {
        std::fprintf(stderr, "the engine and ConvertShpToKml differ: %s\n", difference.c_str());
        __builtin_trap();
    }
    return 0;
}
