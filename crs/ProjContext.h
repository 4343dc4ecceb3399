#pragma once
// A PROJ context for one thread at a time: network access off, and PROJ's error messages kept
// for the caller's report instead of printed.

#include <proj.h>

#include <memory>
#include <string>

namespace crs {

struct PjDeleter {
    void operator()(PJ* pj) const { proj_destroy(pj); }
};
using PjPtr = std::unique_ptr<PJ, PjDeleter>;

class CProjContext {
public:
    CProjContext();
    // Every PJ made in this context must be destroyed first.
    ~CProjContext();
    CProjContext(const CProjContext&) = delete;
    CProjContext& operator=(const CProjContext&) = delete;

    PJ_CONTEXT* Get() const { return m_pContext; }

    // Forgets the messages logged so far, before a call whose failure is to be explained.
    void ClearError();
    // Why the last call failed: the first error PROJ logged since ClearError, without the name
    // of the PROJ function that logged it, else the text of the context's error code.
    std::string GetError() const;

private:
    static void Log(void* self, int level, const char* message);

    PJ_CONTEXT* m_pContext = nullptr;
    std::string m_strError;
};

}  // namespace crs
