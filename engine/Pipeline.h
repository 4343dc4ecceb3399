#pragma once
// The threads of one conversion, on the work pool: a reader thread that cuts chunks, workers
// that format and encode them, and the ordered writer (the calling thread) that hands them to
// the sink in sequence, a megabyte or more at a time. A fixed window of chunks circulates
// between them, and the byte budget holds what they read and formatted: both bound memory.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/ByteBudget.h"
#include "engine/ChunkReader.h"
#include "engine/ChunkWorker.h"
#include "engine/OutputSink.h"

namespace engine {

// Failed: something of the program's own, an allocation say, not of the input or the output.
enum class PipelineResult { Written, ReadFailed, WriteFailed, Failed };

struct PipelineRun {
    PipelineResult result = PipelineResult::Written;
    std::string reason;
    std::uint64_t failedVertices = 0;
    // Records the workers left out because a vertex did not transform.
    std::uint64_t untransformedRecords = 0;
};

// Called by the writer after each chunk: .shp bytes dealt with so far.
using ChunkWrittenFn = std::function<void(std::uint64_t progressBytes)>;

// Runs reader and workers (one per element of workers) until the footer is written or
// something failed. sink is open; the caller commits or abandons it. Each chunk holds its
// input and row bytes of budget from when it is read until it is written, and its formatted
// bytes from when it is formatted.
PipelineRun RunPipeline(CChunkReader& reader, std::vector<std::unique_ptr<CChunkWorker>>& workers,
                        IOutputSink& sink, std::size_t chunksInFlight, CByteBudget& budget,
                        const ChunkWrittenFn& written);

}  // namespace engine
