#include "cartography/TableRows.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "io/ReadFile.h"
#include "shp/DbfHeader.h"

namespace cartography {

namespace {

constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

}  // namespace

bool ForEachTableRow(const std::string& dbfPath,
                     const std::function<void(std::uint32_t, std::string_view)>& visit,
                     std::uint32_t& rows) {
    rows = 0;
    if (dbfPath.empty()) {
        return false;
    }
    const std::optional<shp::DbfHeader> header = shp::ReadDbfHeader(dbfPath);
    io::CReadFile file;
    if (!header || !file.Open(dbfPath)) {
        return false;
    }
    const std::uint32_t records = header->claimedRecords;
    const std::uint32_t headerBytes = header->headerBytes;
    const std::uint32_t rowBytes = header->rowBytes;
    if (rowBytes == 0) {
        return true;
    }
    const std::size_t rowsPerBlock = std::max<std::size_t>(1, kBlockBytes / rowBytes);
    std::vector<char> block(rowsPerBlock * rowBytes);
    for (std::uint64_t first = 0; first < records; first += rowsPerBlock) {
        const std::uint64_t wanted = std::min<std::uint64_t>(rowsPerBlock, records - first);
        const std::int64_t got =
            file.ReadUpTo(headerBytes + first * rowBytes, block.data(), wanted * rowBytes);
        if (got < 0) {
            return false;
        }
        const std::uint64_t whole = static_cast<std::uint64_t>(got) / rowBytes;
        for (std::uint64_t r = 0; r < whole; ++r) {
            visit(rows++, std::string_view(block.data() + r * rowBytes, rowBytes));
        }
        if (whole < wanted) {
            break;
        }
    }
    return true;
}

}  // namespace cartography
