/*
 * Takes the table's layout from shapelib's handle, closes it again, and works out from the file's
 * real size how many rows can be read.
 */
#include "dbf/DbfHeader.h"

#include <shapefil.h>

#include <algorithm>

#include "shp/ExactOpen.h"

namespace dbf {

std::optional<DbfHeader> ReadDbfHeader(const std::string& dbfPath) {
    const DBFHandle hDBF = shp::OpenDbfExactly(dbfPath);
    if (hDBF == nullptr) {
        return std::nullopt;
    }
    DbfHeader header;
    // A negative count becomes 0; cast directly, -1 would claim 4294967295 rows.
    header.claimedRecords = static_cast<std::uint32_t>(std::max(DBFGetRecordCount(hDBF), 0));
    header.headerBytes = static_cast<std::uint32_t>(std::max(hDBF->nHeaderLength, 0));
    header.rowBytes = static_cast<std::uint32_t>(std::max(hDBF->nRecordLength, 0));
    DBFClose(hDBF);
    return header;
}

std::uint32_t RowsHeld(const DbfHeader& header, std::uint64_t fileBytes) {
    // Guards the division, and the unsigned subtraction below from wrapping.
    if (header.rowBytes == 0 || fileBytes <= header.headerBytes) {
        return 0;
    }
    // With a header of 97 bytes and rows of 20, a file of 150 bytes holds 53 / 20 = 2 whole rows.
    const std::uint64_t whole = (fileBytes - header.headerBytes) / header.rowBytes;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(whole, header.claimedRecords));
}

}  // namespace dbf
