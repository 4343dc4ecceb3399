/*
 * Walks a table's rows through one reused buffer. ReadDbfHeader gives the layout and RowsHeld
 * limits the count to what the file holds, then each block is read and cut into rows for visit. A
 * row's view is overwritten by the next block, so visit must copy what it wants to keep.
 */
#include "dbf/TableRows.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "dbf/DbfHeader.h"
#include "io/ReadFile.h"

namespace dbf {

namespace {

constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

}  // namespace

bool ForEachTableRow(const std::string& dbfPath,
                     const std::function<bool(std::uint32_t, std::string_view)>& visit) {
    if (dbfPath.empty()) {
        return false;
    }
    const std::optional<DbfHeader> header = ReadDbfHeader(dbfPath);
    io::CReadFile file;
    if (!header || !file.Open(dbfPath)) {
        return false;
    }
    const std::uint32_t records = RowsHeld(*header, file.Size());
    const std::uint32_t rowBytes = header->rowBytes;
    if (records == 0) {
        return true;
    }
    // RowsHeld gives 0 for a row length of 0, so the division is sound here. Rows of 300 bytes go
    // 3495 to a block; a row longer than a block is read alone.
    const std::size_t rowsPerBlock = std::max<std::size_t>(1, kBlockBytes / rowBytes);
    std::vector<char> block(rowsPerBlock * rowBytes);
    std::uint32_t row = 0;
    for (std::uint64_t first = 0; first < records; first += rowsPerBlock) {
        const std::uint64_t wanted = std::min<std::uint64_t>(rowsPerBlock, records - first);
        const std::int64_t got =
            file.ReadUpTo(header->headerBytes + first * rowBytes, block.data(), wanted * rowBytes);
        if (got < 0) {
            return false;
        }
        const std::uint64_t whole = static_cast<std::uint64_t>(got) / rowBytes;
        for (std::uint64_t r = 0; r < whole; ++r) {
            if (!visit(row++, std::string_view(block.data() + r * rowBytes, rowBytes))) {
                // Stopping early is the visitor's choice, not a failure.
                return true;
            }
        }
        if (whole < wanted) {
            break;  // the file was shortened while it was read
        }
    }
    return true;
}

}  // namespace dbf
