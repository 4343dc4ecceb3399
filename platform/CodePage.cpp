#include "platform/CodePage.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <cerrno>
#include <memory>

namespace {

std::string ReadUserCodePage() {
    locale_t userLocale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
    if (userLocale == static_cast<locale_t>(0)) {
        // An environment naming a locale that is not installed falls back to C, as
        // setlocale would.
        userLocale = newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(0));
    }
    std::string codeset = nl_langinfo_l(CODESET, userLocale);
    freelocale(userLocale);
    return codeset;
}

bool IsUtf8Name(const std::string& name) {
    return name == "UTF-8" || name == "utf-8" || name == "UTF8" || name == "utf8";
}

struct IconvCloser {
    void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};

bool Convert(std::string_view text, const std::string& codePage, std::string& out) {
    iconv_t cd = iconv_open("UTF-8", codePage.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return false;
    }
    std::unique_ptr<void, IconvCloser> guard(cd);
    out.assign(text.size() * 4 + 4, '\0');
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    char* dst = out.data();
    std::size_t outLeft = out.size();
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &dst, &outLeft) == static_cast<std::size_t>(-1)) {
            if (errno != E2BIG) {
                return false;
            }
            const std::size_t used = out.size() - outLeft;
            out.resize(out.size() * 2);
            dst = out.data() + used;
            outLeft = out.size() - used;
        }
    }
    out.resize(out.size() - outLeft);
    return true;
}

}  // namespace

bool IsAscii(std::string_view text) noexcept {
    for (unsigned char c : text) {
        if (c >= 0x80) {
            return false;
        }
    }
    return true;
}

const std::string& NarrowCodePage() {
    static const std::string codePage = ReadUserCodePage();
    return codePage;
}

bool NarrowToUtf8(std::string_view text, const std::string& codePage, std::string& out) {
    if (IsAscii(text) || IsUtf8Name(codePage)) {
        out.assign(text);
        return true;
    }
    return Convert(text, codePage, out);
}

bool NarrowToUtf8(std::string_view text, std::string& out) {
    return NarrowToUtf8(text, NarrowCodePage(), out);
}
