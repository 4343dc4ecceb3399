#pragma once
// The vertex transform extension point: changes decoded vertices in place, a batch at a
// time, before they are formatted (for example from the file's coordinate system to WGS 84).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/SourceInfo.h"
#include "platform/Result.h"

namespace engine {

// Arrays of count vertices, the worker's own, to change in place.
struct TransformBatch {
    double* x = nullptr;
    double* y = nullptr;
    double* z = nullptr;  // null when the record has no z values or the format needs none
    std::size_t count = 0;
};

// Per worker (a PROJ context per worker, say); never shared between threads.
class IVertexTransform {
public:
    virtual ~IVertexTransform() = default;
    // Returns the number of vertices that could not be transformed. A record with such a
    // vertex is left out of the document, skipped and counted.
    virtual std::size_t Transform(const TransformBatch& batch) = 0;
};

class IVertexTransformFactory {
public:
    virtual ~IVertexTransformFactory() = default;
    // Once per conversion, before the first NewTransform. A failure refuses the input, its
    // reason a line for the user.
    virtual outcome::Status Prepare(const SourceInfo& /*source*/) { return {}; }
    // After Prepare: false when this input needs no transform at all (its coordinates are
    // already what the document wants). NewTransform is then never called, and the document
    // is byte for byte the one without the transform.
    virtual bool Transforms() const { return true; }
    // One per worker, from the thread that starts the conversion; a failure to set up refuses
    // the input with its reason.
    virtual outcome::Result<std::unique_ptr<IVertexTransform>> NewTransform() = 0;
    // After the conversion, with the sum of what Transform returned over all workers.
    virtual void AddNotes(std::uint64_t /*failedVertices*/,
                          std::vector<std::string>& /*notes*/) const {}
};

}  // namespace engine
