#pragma once
// The layout of a dBASE table as shapelib reads its header, for readers that fetch rows
// themselves: where the rows start, how long each is, how many the header claims.

#include <cstdint>
#include <optional>
#include <string>

namespace dbf {

struct DbfHeader {
    std::uint32_t claimedRecords = 0;  // as the header says; the file may hold fewer
    std::uint32_t headerBytes = 0;     // offset of the first row
    std::uint32_t rowBytes = 0;        // deletion flag included
};

// The header of the table at dbfPath, read by shapelib (through OpenDbfExactly); none when
// the file is missing, no regular file, or a header shapelib refuses.
std::optional<DbfHeader> ReadDbfHeader(const std::string& dbfPath);

// The rows a file of fileBytes holds whole, never more than the header claims: the rows there
// are to read. A shortened file holds fewer; a claim beyond the file reserves nothing.
std::uint32_t RowsHeld(const DbfHeader& header, std::uint64_t fileBytes);

}  // namespace dbf
