#include "crs/VertexTransformer.h"

#include <cmath>

namespace crs {

CVertexTransformer::CVertexTransformer(std::unique_ptr<CProjContext> context, PjPtr operation)
    : m_pContext(std::move(context)), m_pOperation(std::move(operation)) {}

CVertexTransformer::~CVertexTransformer() {
    m_pOperation.reset();
}

std::size_t CVertexTransformer::Transform(double* x, double* y, double* z, std::size_t count) {
    if (count == 0) {
        return 0;
    }
    constexpr std::size_t kStride = sizeof(double);
    proj_errno_reset(m_pOperation.get());
    proj_trans_generic(m_pOperation.get(), PJ_FWD, x, kStride, count, y, kStride, count, z,
                       z != nullptr ? kStride : 0, z != nullptr ? count : 0, nullptr, 0, 0);
    // PROJ marks a point it could not transform with HUGE_VAL in every coordinate.
    std::size_t failed = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (!std::isfinite(x[i]) || !std::isfinite(y[i])) {
            ++failed;
        }
    }
    return failed;
}

}  // namespace crs
