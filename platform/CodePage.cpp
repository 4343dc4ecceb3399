#include "platform/CodePage.h"

#include <langinfo.h>
#include <locale.h>

#include <cerrno>
#include <memory>

#include "platform/IconvConverter.h"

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

bool Convert(std::string_view text, const std::string& codePage, std::string& out) {
    CIconvConverter converter("UTF-8", codePage.c_str());
    if (!converter.IsOpen()) {
        return false;
    }
    out.assign(text.size() * 4 + 4, '\0');
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    char* dst = out.data();
    std::size_t outLeft = out.size();
    while (inLeft > 0) {
        if (!converter.Convert(&in, &inLeft, &dst, &outLeft)) {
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
