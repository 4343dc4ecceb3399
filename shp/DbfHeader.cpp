#include "shp/DbfHeader.h"

#include <shapefil.h>

#include <algorithm>

#include "shp/ExactOpen.h"

namespace shp {

std::optional<DbfHeader> ReadDbfHeader(const std::string& dbfPath) {
    const DBFHandle hDBF = OpenDbfExactly(dbfPath);
    if (hDBF == nullptr) {
        return std::nullopt;
    }
    DbfHeader header;
    header.claimedRecords = static_cast<std::uint32_t>(std::max(DBFGetRecordCount(hDBF), 0));
    header.headerBytes = static_cast<std::uint32_t>(std::max(hDBF->nHeaderLength, 0));
    header.rowBytes = static_cast<std::uint32_t>(std::max(hDBF->nRecordLength, 0));
    DBFClose(hDBF);
    return header;
}

}  // namespace shp
