#include "crs/ProjContext.h"

#include <new>
#include <string_view>

namespace crs {

CProjContext::CProjContext() : m_pContext(proj_context_create()) {
    if (m_pContext == nullptr) {
        throw std::bad_alloc();
    }
    // Grids are never fetched: a conversion must give the same result on any machine, offline.
    proj_context_set_enable_network(m_pContext, 0);
    proj_log_func(m_pContext, this, &CProjContext::Log);
    proj_log_level(m_pContext, PJ_LOG_ERROR);
}

CProjContext::~CProjContext() {
    proj_context_destroy(m_pContext);
}

void CProjContext::ClearError() {
    m_strError.clear();
}

std::string CProjContext::GetError() const {
    if (!m_strError.empty()) {
        return m_strError;
    }
    const int code = proj_context_errno(m_pContext);
    const char* text = code != 0 ? proj_context_errno_string(m_pContext, code) : nullptr;
    return text != nullptr ? text : "PROJ gave no reason";
}

void CProjContext::Log(void* self, int level, const char* message) {
    auto* context = static_cast<CProjContext*>(self);
    if (level != PJ_LOG_ERROR || message == nullptr || !context->m_strError.empty()) {
        return;
    }
    // PROJ starts its messages with the name of the function that failed ("proj_create: ..."),
    // which means nothing to a user.
    std::string_view text(message);
    const auto colon = text.find(": ");
    if (colon != std::string_view::npos &&
        text.substr(0, colon).find(' ') == std::string_view::npos) {
        text.remove_prefix(colon + 2);
    }
    context->m_strError.assign(text);
}

}  // namespace crs
