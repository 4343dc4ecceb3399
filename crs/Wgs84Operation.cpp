#include "crs/Wgs84Operation.h"

namespace crs {

namespace {

// proj_create_crs_to_crs may hand back an operation that has no PROJ pipeline behind it (a
// .prj naming a projection method PROJ does not implement): every point would then fail.
bool CanTransform(CProjContext& context, PJ* operation) {
    const PJ_PROJ_INFO info = proj_pj_info(operation);
    if (info.definition != nullptr && info.definition[0] != '\0') {
        return true;
    }
    // Asking for the pipeline again makes PROJ log why there is none.
    context.ClearError();
    proj_as_proj_string(context.Get(), operation, PJ_PROJ_5, nullptr);
    return false;
}

// The PJs made on the way live only in here, so that they are gone before the caller may
// destroy the context.
PjPtr NormalisedOperationToWgs84(CProjContext& context, const PJ* sourceCrs) {
    PJ_CONTEXT* ctx = context.Get();
    context.ClearError();
    PjPtr wgs84(proj_create(ctx, "EPSG:4326"));
    if (wgs84 == nullptr) {
        return nullptr;
    }
    PjPtr direct(proj_create_crs_to_crs_from_pj(ctx, sourceCrs, wgs84.get(), nullptr, nullptr));
    if (direct == nullptr) {
        return nullptr;
    }
    // Both ends in east, north order: a shapefile stores x before y, and KML wants longitude
    // before latitude, whatever axis order the systems declare.
    PjPtr operation(proj_normalize_for_visualization(ctx, direct.get()));
    if (operation == nullptr || !CanTransform(context, operation.get())) {
        return nullptr;
    }
    return operation;
}

}  // namespace

CWgs84Operation::Built CWgs84Operation::Create(std::unique_ptr<CProjContext> context,
                                               PjPtr sourceCrs) {
    PjPtr operation = NormalisedOperationToWgs84(*context, sourceCrs.get());
    sourceCrs.reset();
    if (operation == nullptr) {
        return {nullptr, context->GetError()};
    }
    return {std::unique_ptr<CWgs84Operation>(
                new CWgs84Operation(std::move(context), std::move(operation))),
            {}};
}

CWgs84Operation::CWgs84Operation(std::unique_ptr<CProjContext> context, PjPtr operation)
    : m_pContext(std::move(context)), m_pOperation(std::move(operation)) {}

CWgs84Operation::~CWgs84Operation() {
    m_pOperation.reset();
}

std::unique_ptr<CVertexTransformer> CWgs84Operation::MakeTransformer() const {
    auto context = std::make_unique<CProjContext>();
    PjPtr copy;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        copy.reset(proj_clone(context->Get(), m_pOperation.get()));
    }
    if (copy == nullptr) {
        throw std::bad_alloc();
    }
    return std::make_unique<CVertexTransformer>(std::move(context), std::move(copy));
}

}  // namespace crs
