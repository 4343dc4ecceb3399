#pragma once
// The streaming conversion of one shapefile: a reader cuts the records into chunks by bytes,
// a pool of workers formats them, one writer puts them out in order. Memory is bounded by the
// chunks in flight, whatever the size of the input. Without plug-ins it writes the plain KML
// document, byte for byte as WriteKmlDocument does.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/ByteBudget.h"
#include "engine/ChunkEncoder.h"
#include "engine/OutputSink.h"
#include "engine/RecordFormatter.h"
#include "engine/VertexTransform.h"
#include "report/ConversionReport.h"

namespace engine {

// 64 KiB hold at most 4096 vertices, which format to 2.6 MiB even with the longest
// coordinates.
inline constexpr std::size_t kDefaultChunkBytes = std::size_t{64} << 10;

struct EngineSettings {
    // Worker threads; 0 means one per core this process may run on (UsableCores).
    unsigned workers = 0;
    // Bytes of .shp records per chunk; a record larger than this is cut into vertex ranges of
    // about this many bytes, each a chunk of its own. 0 means the encoder's preferred size,
    // else kDefaultChunkBytes.
    std::size_t chunkBytes = 0;
    // Chunks read but not yet written, at most; 0 means twice the workers plus two, from 24
    // up to 32.
    std::size_t chunksInFlight = 0;
    // Input and row bytes of the chunks in flight, shared with the other conversions that
    // are given the same budget (side by side under -o DIR); null gives this conversion a
    // budget of kBytesInFlight of its own. Borrowed.
    CByteBudget* budget = nullptr;
};

// The default budget of bytes in flight. Ordinary chunks never come near it; a large polygon,
// which a native document's worker holds whole with its vertex arrays and its text (several
// times its bytes), waits until the ones before it are written.
inline constexpr std::uint64_t kBytesInFlight = std::uint64_t{16} << 20;

// The extension points of one conversion; each null one takes the plain default (the KML
// document, no transform, bytes as they are, the file at the output path). Borrowed: they
// outlive the conversion.
struct EnginePlugins {
    IDocumentFormat* format = nullptr;
    IVertexTransformFactory* transform = nullptr;
    IChunkEncoderFactory* encoder = nullptr;
    IOutputSinkFactory* sink = nullptr;
};

// The engine reports as every conversion does.
using EngineOutcome = report::ConversionOutcome;
using EngineReport = report::ConversionReport;

// Called on the writer thread after each chunk is written: .shp bytes done and in all.
using EngineProgressFn = std::function<void(std::uint64_t doneBytes, std::uint64_t totalBytes)>;

EngineReport ConvertWithEngine(const std::string& shpPath, const std::string& outputPath,
                               const EngineSettings& settings = {},
                               const EnginePlugins& plugins = {},
                               const EngineProgressFn& progress = {});

// The messages ConvertShpToKml shows for the same outcome, in order.
std::vector<std::string> FixedMessagesOf(const EngineReport& report);

}  // namespace engine
