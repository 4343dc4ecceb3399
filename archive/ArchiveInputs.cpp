#include "archive/ArchiveInputs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <optional>

#include "archive/ZipArchive.h"
#include "archive/ZippedShapefiles.h"
#include "io/Companions.h"
#include "io/MountedFiles.h"
#include "io/PathHelpers.h"
#include "io/ScratchFile.h"
#include "platform/AsciiCase.h"
#include "platform/ErrorText.h"

namespace archive {

namespace {

bool IsZipName(const std::string& path) {
    return ascii::Lower(io::GetFileExtension(path)) == ".zip";
}

struct SplitPath {
    std::string archive;
    std::string member;  // empty for the whole archive
};

// The archive is the first leading part of the path that names a zip file.
std::optional<SplitPath> Split(const std::string& path) {
    if (IsZipName(path)) {
        return SplitPath{path, {}};
    }
    for (std::size_t slash = path.find('/'); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        const std::string prefix = path.substr(0, slash);
        if (IsZipName(prefix) && io::IsRegularFile(prefix)) {
            return SplitPath{prefix, path.substr(slash + 1)};
        }
    }
    return std::nullopt;
}

// The mounted path of a file of a shapefile: the member's base name with the extension in the
// case of the .shp's own, so that the companions are found as beside a shapefile on disk.
std::string MountedName(const std::string& archivePath, const ZippedShapefile& shapefile,
                        const std::string& lowerExtension) {
    const bool upper = io::GetFileExtension(shapefile.name) == ".SHP";
    return archivePath + "/" + io::GetPathWithoutExtension(shapefile.name) +
           (upper ? ascii::Upper(lowerExtension) : lowerExtension);
}

// As the lines of a conversion that failed read: "roads.zip: not converted: a/roads.dbf: ...".
std::string Failure(const std::string& archivePath, const std::string& member,
                    const std::string& text) {
    return archivePath + ": not converted: " + (member.empty() ? "" : member + ": ") + text;
}

class CUnpacker {
public:
    CUnpacker(CZipArchive& zip, const std::string& archivePath)
        : m_zip(zip), m_strArchive(archivePath) {}

    // Every file of the shapefile unpacked and mounted; the failure otherwise.
    std::string Mount(const ZippedShapefile& shapefile) {
        for (const ZippedFile& file : shapefile.files) {
            const ZipMember& member = m_zip.Members()[file.member];
            std::string error =
                MountMember(member, MountedName(m_strArchive, shapefile, file.lowerExtension));
            if (!error.empty()) {
                return Failure(m_strArchive, member.name, error);
            }
        }
        return {};
    }

private:
    std::string MountMember(const ZipMember& member, const std::string& path) {
        const int fd = io::OpenScratchFile(m_strArchive);
        if (fd < 0) {
            return std::string("cannot make a scratch file to unpack it: ") + ErrorText(errno);
        }
        const ZipStatus status = m_zip.Unpack(member, fd);
        if (status != ZipStatus::Ok) {
            const int error = errno;
            close(fd);
            return ZipStatusText(status) + (status == ZipStatus::WriteFailed
                                                ? std::string(": ") + ErrorText(error)
                                                : std::string());
        }
        // The member's own time, for what carries the input's time.
        const timespec times[2] = {{member.modified, 0}, {member.modified, 0}};
        futimens(fd, times);
        io::MountFile(path, fd);
        return {};
    }

    CZipArchive& m_zip;
    const std::string& m_strArchive;
};

std::string JoinedFolders(const std::string& name) {
    std::string joined = io::GetPathWithoutExtension(name);
    std::replace(joined.begin(), joined.end(), '/', '_');
    return joined;
}

// After the archive for its only shapefile, else after each member, folders joined in where
// two share a name.
void NameOutputs(const std::string& archivePath, std::vector<ArchiveInput>& inputs,
                 bool wholeArchive) {
    if (wholeArchive && inputs.size() == 1) {
        inputs.front().outputName = io::GetFileStem(archivePath);
        return;
    }
    std::map<std::string, int> uses;
    for (const ArchiveInput& input : inputs) {
        ++uses[io::GetFileStem(input.member)];
    }
    for (ArchiveInput& input : inputs) {
        const std::string stem = io::GetFileStem(input.member);
        input.outputName = uses[stem] > 1 ? JoinedFolders(input.member) : stem;
    }
}

std::vector<ZippedShapefile> Chosen(std::vector<ZippedShapefile> all, const std::string& member) {
    if (member.empty()) {
        return all;
    }
    std::vector<ZippedShapefile> chosen;
    for (ZippedShapefile& shapefile : all) {
        if (shapefile.name == member) {
            chosen.push_back(std::move(shapefile));
        }
    }
    return chosen;
}

}  // namespace

bool IsArchiveInput(const std::string& path) {
    return Split(path).has_value();
}

ArchiveExpansion ExpandArchiveInput(const std::string& path) {
    const std::optional<SplitPath> split = Split(path);
    ArchiveExpansion expansion;
    if (!split) {
        expansion.error = path + ": not in a zip archive";
        return expansion;
    }
    if (!io::IsRegularFile(split->archive)) {
        expansion.error = Failure(split->archive, {}, "there is no file " + split->archive);
        return expansion;
    }
    expansion.archive = split->archive;
    CZipArchive zip;
    const ZipStatus status = zip.Open(split->archive);
    if (status != ZipStatus::Ok) {
        expansion.error = Failure(split->archive, zip.BadMember(), ZipStatusText(status));
        return expansion;
    }
    const std::vector<ZippedShapefile> shapefiles =
        Chosen(FindShapefiles(zip.Members()), split->member);
    if (shapefiles.empty()) {
        expansion.error = Failure(
            split->archive, split->member,
            split->member.empty() ? "holds no shapefile" : "no such shapefile in the archive");
        return expansion;
    }
    CUnpacker unpacker(zip, split->archive);
    for (const ZippedShapefile& shapefile : shapefiles) {
        expansion.error = unpacker.Mount(shapefile);
        if (!expansion.error.empty()) {
            expansion.inputs.clear();
            return expansion;
        }
        expansion.inputs.push_back(
            ArchiveInput{MountedName(split->archive, shapefile, ".shp"), shapefile.name, {}});
    }
    NameOutputs(split->archive, expansion.inputs, split->member.empty());
    return expansion;
}

}  // namespace archive
