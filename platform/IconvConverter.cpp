#include "platform/IconvConverter.h"

namespace {

// iconv_open's failure value, (iconv_t)-1.
bool IsFailure(iconv_t cd) noexcept {
    // NOLINTNEXTLINE(performance-no-int-to-ptr): iconv_open reports failure as (iconv_t)-1.
    return cd == reinterpret_cast<iconv_t>(-1);
}

}  // namespace

CIconvConverter::CIconvConverter(const char* toCode, const char* fromCode) noexcept
    : m_cd(iconv_open(toCode, fromCode)), m_bOpen(!IsFailure(m_cd)) {}

CIconvConverter::~CIconvConverter() {
    if (m_bOpen) {
        iconv_close(m_cd);
    }
}

bool CIconvConverter::Knows(const char* toCode, const char* fromCode) noexcept {
    return CIconvConverter(toCode, fromCode).IsOpen();
}
