/*
 * Groups an archive's members into shapefiles by their names alone, without unpacking anything.
 * One pass drops ignored names and other extensions, files the rest into a map from base name to
 * extension to member index, and notes a base when its .shp turns up. A second pass over the noted
 * bases builds the result, so companions without a .shp are left out, and a companion may stand
 * before its .shp in the archive.
 */
#include "archive/ZippedShapefiles.h"

#include <array>
#include <map>

#include "io/PathHelpers.h"
#include "platform/AsciiCase.h"

namespace archive {

namespace {

// FindShapefiles lists a shapefile's files in this order, so .shp must stay first.
constexpr std::array<std::string_view, 5> kExtensions = {".shp", ".shx", ".dbf", ".prj", ".cpg"};

bool IsIgnored(const std::string& name) {
    if (name.empty() || name.back() == '/' || name.rfind("__MACOSX/", 0) == 0) {
        return true;
    }
    // A hidden file, or anything in a hidden folder.
    return name.front() == '.' || name.find("/.") != std::string::npos;
}

bool IsShapefileExtension(const std::string& lower) {
    for (const std::string_view extension : kExtensions) {
        if (lower == extension) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::vector<ZippedShapefile> FindShapefiles(const std::vector<ZipMember>& members) {
    // Base name -> the members of each extension, the first of a name in any case winning.
    std::map<std::string, std::map<std::string, std::size_t>> groups;
    std::vector<std::string> order;  // the base names of the .shp members, in archive order
    for (std::size_t index = 0; index < members.size(); ++index) {
        const std::string& name = members[index].name;
        const std::string lower = ascii::Lower(io::GetFileExtension(name));
        if (IsIgnored(name) || !IsShapefileExtension(lower)) {
            continue;
        }
        const std::string base = io::GetPathWithoutExtension(name);
        auto& group = groups[base];
        // For a.shp followed by a.SHP the second emplace fails, so the base enters order once and
        // the first member is kept.
        if (group.emplace(lower, index).second && lower == ".shp") {
            order.push_back(base);
        }
    }
    std::vector<ZippedShapefile> shapefiles;
    for (const std::string& base : order) {
        // A base is in order because its .shp was stored, so at() below finds it.
        const auto& group = groups[base];
        ZippedShapefile shapefile{members[group.at(".shp")].name, {}};
        for (const std::string_view extension : kExtensions) {
            const auto found = group.find(std::string(extension));
            if (found != group.end()) {
                shapefile.files.push_back(ZippedFile{found->first, found->second});
            }
        }
        shapefiles.push_back(std::move(shapefile));
    }
    return shapefiles;
}

}  // namespace archive
