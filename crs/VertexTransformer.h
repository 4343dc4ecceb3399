#pragma once
// Transforms vertex arrays to WGS 84 longitude/latitude for one thread, in batches: the
// thread's own PROJ context and its own copy of a file's operation.

#include <cstddef>
#include <memory>

#include "crs/ProjContext.h"

namespace crs {

class CVertexTransformer {
public:
    // operation must have been made in context.
    CVertexTransformer(std::unique_ptr<CProjContext> context, PjPtr operation);
    ~CVertexTransformer();
    CVertexTransformer(const CVertexTransformer&) = delete;
    CVertexTransformer& operator=(const CVertexTransformer&) = delete;

    // Transforms count points in place (z may be null). Returns how many of them could not be
    // transformed, outside the projection's domain or not numbers to begin with: those are
    // left as infinities or NaN.
    std::size_t Transform(double* x, double* y, double* z, std::size_t count);

private:
    std::unique_ptr<CProjContext> m_pContext;
    PjPtr m_pOperation;  // destroyed before its context
};

}  // namespace crs
