#pragma once
// Choosing KMZ output: which paths name a KMZ document, and the engine plug-ins that write
// one.

#include <string>

#include "engine/Engine.h"
#include "kmz/KmzEncoder.h"
#include "kmz/KmzSink.h"

namespace kmz {

inline constexpr char kKmzExtension[] = ".kmz";

// True when the path's file name ends in ".kmz" in any case: whatever the case, a viewer
// takes such a file for a zip archive, so a plain document must not be written under it.
bool IsKmzPath(const std::string& path);

// The encoder and sink of a KMZ conversion, to be set on the engine's plug-ins.
struct KmzPlugins {
    CKmzEncoderFactory encoder{kKmzDeflateLevel};
    CKmzSinkFactory sink{kKmzDeflateLevel};

    void ApplyTo(engine::EnginePlugins& plugins) {
        plugins.encoder = &encoder;
        plugins.sink = &sink;
    }
};

}  // namespace kmz
