#include "shp/OutputClash.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "io/PathHelpers.h"
#include "platform/AsciiCase.h"
#include "shp/ShapefileFormat.h"

namespace shp {

namespace {

std::filesystem::path Normalised(const std::string& path) {
    std::error_code error;
    std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
    if (error) {
        return std::filesystem::absolute(path, error).lexically_normal();
    }
    return resolved;
}

// Links are followed as far as they lead, so that a link to nothing is compared as the file
// that writing through it would create. The bound stops a loop of links.
std::string FinalLinkTarget(std::string path) {
    for (int depth = 0; depth < 40; ++depth) {
        std::error_code error;
        if (!std::filesystem::is_symlink(path, error)) {
            break;
        }
        const std::filesystem::path target = std::filesystem::read_symlink(path, error);
        if (error) {
            break;
        }
        path = target.is_absolute() ? target.string()
                                    : (std::filesystem::path(path).parent_path() / target).string();
    }
    return path;
}

class CSameFileTest {
public:
    explicit CSameFileTest(const std::string& output)
        : m_output(Normalised(FinalLinkTarget(output))) {
        m_bExists = stat(output.c_str(), &m_status) == 0;
    }

    bool Matches(const std::string& candidate) const {
        if (m_bExists) {
            struct stat status {};
            return stat(candidate.c_str(), &status) == 0 && status.st_dev == m_status.st_dev &&
                   status.st_ino == m_status.st_ino;
        }
        return Normalised(candidate) == m_output;
    }

private:
    std::filesystem::path m_output;
    struct stat m_status {};
    bool m_bExists = false;
};

}  // namespace

OutputClash FindOutputClash(const std::string& shpPath, const std::string& kmlPath) {
    const CSameFileTest sameAsOutput(kmlPath);
    if (sameAsOutput.Matches(shpPath)) {
        return OutputClash::Input;
    }
    const std::string base = io::GetPathWithoutExtension(shpPath);
    for (const std::string_view extension : shp::kComponentExtensions) {
        for (const std::string& candidate :
             {base + std::string(extension), base + ascii::Upper(extension)}) {
            if (sameAsOutput.Matches(candidate)) {
                return OutputClash::Companion;
            }
        }
    }
    for (const std::string& named : {kmlPath, FinalLinkTarget(kmlPath)}) {
        const std::string extension = ascii::Lower(io::GetFileExtension(named));
        if (std::find(shp::kComponentExtensions.begin(), shp::kComponentExtensions.end(),
                      extension) != shp::kComponentExtensions.end()) {
            return OutputClash::ShapefileExtension;
        }
    }
    return OutputClash::None;
}

}  // namespace shp
