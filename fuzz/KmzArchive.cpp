#include "fuzz/KmzArchive.h"

#include <unzip.h>

#include <memory>

namespace fuzzsupport {

namespace {

struct UnzipCloser {
    void operator()(void* archive) const { unzClose(archive); }
};

bool ReadCurrentEntry(unzFile archive, ZipEntry& entry) {
    unz_file_info64 info{};
    char name[512] = {};
    if (unzGetCurrentFileInfo64(archive, &info, name, sizeof name, nullptr, 0, nullptr, 0) !=
            UNZ_OK ||
        unzOpenCurrentFile(archive) != UNZ_OK) {
        return false;
    }
    entry.name = name;
    char buffer[1 << 16];
    int got = 0;
    while ((got = unzReadCurrentFile(archive, buffer, sizeof buffer)) > 0) {
        entry.bytes.append(buffer, static_cast<std::size_t>(got));
    }
    // Closing the entry compares the CRC of what was read with the stored one.
    const bool whole = unzCloseCurrentFile(archive) == UNZ_OK && got == 0;
    return whole && entry.bytes.size() == info.uncompressed_size;
}

}  // namespace

std::optional<std::vector<ZipEntry>> ReadZipEntries(const std::string& path) {
    const std::unique_ptr<void, UnzipCloser> archive(unzOpen64(path.c_str()));
    if (!archive) {
        return std::nullopt;
    }
    std::vector<ZipEntry> entries;
    int status = unzGoToFirstFile(archive.get());
    while (status == UNZ_OK) {
        ZipEntry entry;
        if (!ReadCurrentEntry(archive.get(), entry)) {
            return std::nullopt;
        }
        entries.push_back(std::move(entry));
        status = unzGoToNextFile(archive.get());
    }
    if (status != UNZ_END_OF_LIST_OF_FILE) {
        return std::nullopt;
    }
    return entries;
}

}  // namespace fuzzsupport
