#include "shp/ExactOpen.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "io/Companions.h"
#include "io/PathHelpers.h"
#include "platform/AsciiCase.h"
#include "shp/QuietHooks.h"

namespace shp {

namespace {

// The file named for the duration of one open: shapelib's hooks carry no context of their
// own, and each thread opens its own files.
thread_local const std::string* t_pNamedPath = nullptr;

class CNamedPathScope {
public:
    explicit CNamedPathScope(const std::string& path) { t_pNamedPath = &path; }
    ~CNamedPathScope() { t_pNamedPath = nullptr; }
    CNamedPathScope(const CNamedPathScope&) = delete;
    CNamedPathScope& operator=(const CNamedPathScope&) = delete;
};

// shapelib asks for "<base>.ext" and then "<base>.EXT"; the first request is answered with the
// companion of the named file, the second with nothing, since that file was the one chosen.
SAFile OpenCompanion(const char* filename, const char* access) {
    if (t_pNamedPath == nullptr || std::strpbrk(access, "wa+") != nullptr) {
        return nullptr;
    }
    std::string extension = io::GetFileExtension(filename);
    if (extension.empty()) {
        return nullptr;
    }
    bool lowerCase = true;
    for (char& c : extension) {
        lowerCase = lowerCase && !ascii::IsUpper(c);
        c = ascii::ToLower(c);
    }
    if (!lowerCase) {
        return nullptr;
    }
    const int fd = io::OpenRegularFile(io::CompanionPath(*t_pNamedPath, extension));
    if (fd < 0) {
        return nullptr;
    }
    std::FILE* file = fdopen(fd, "rb");
    if (file == nullptr) {
        close(fd);
    }
    return reinterpret_cast<SAFile>(file);
}

SAHooks ExactHooks() {
    SAHooks hooks = QuietShapelibHooks();
    hooks.FOpen = OpenCompanion;
    return hooks;
}

}  // namespace

SHPHandle OpenShapefileExactly(const std::string& shpPath) {
    const CNamedPathScope named(shpPath);
    SAHooks hooks = ExactHooks();
    return SHPOpenLL(shpPath.c_str(), "rb", &hooks);
}

DBFHandle OpenDbfExactly(const std::string& dbfPath) {
    const CNamedPathScope named(dbfPath);
    SAHooks hooks = ExactHooks();
    return DBFOpenLL(dbfPath.c_str(), "rb", &hooks);
}

}  // namespace shp
