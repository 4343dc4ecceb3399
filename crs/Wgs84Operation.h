#pragma once
// The operation from one file's coordinate system to WGS 84 longitude/latitude, built once
// per file; each worker thread transforms through a transformer of its own.

#include <memory>
#include <mutex>
#include <string>

#include "crs/ProjContext.h"
#include "crs/VertexTransformer.h"

namespace crs {

class CWgs84Operation {
public:
    struct Built {
        std::unique_ptr<CWgs84Operation> operation;  // null when PROJ found none
        std::string reason;
    };
    // sourceCrs must have been made in context; both are taken over.
    static Built Create(std::unique_ptr<CProjContext> context, PjPtr sourceCrs);

    ~CWgs84Operation();
    CWgs84Operation(const CWgs84Operation&) = delete;
    CWgs84Operation& operator=(const CWgs84Operation&) = delete;

    // A transformer for one thread. Safe to call from several threads at once.
    std::unique_ptr<CVertexTransformer> MakeTransformer() const;

private:
    CWgs84Operation(std::unique_ptr<CProjContext> context, PjPtr operation);

    std::unique_ptr<CProjContext> m_pContext;
    PjPtr m_pOperation;  // destroyed before its context
    // A PJ and its context serve one thread at a time: copying the operation for a worker
    // reads it.
    mutable std::mutex m_mutex;
};

}  // namespace crs
