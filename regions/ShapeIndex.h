#pragma once
// Where each spilled record lies in the spill and what a tile needs to know of it without
// reading it: its bounds (after the transform), vertex count and the size of its head.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Result.h"

namespace regions {

struct ShapeEntry {
    std::uint64_t offset = 0;  // of the record tag in the spill
    std::uint64_t length = 0;  // bytes up to and with the end tag
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    std::int32_t index = 0;  // record number in the file
    std::int32_t vertices = 0;
    std::uint32_t headBytes = 0;
    // Cut into pieces, which follow in the spill as records of their own: the plan takes the
    // pieces in its place.
    bool replaced = false;
    bool piece = false;  // a piece of a cut shape

    bool HasGeometry() const { return vertices > 0; }
    double CentreX() const { return (minX + maxX) / 2; }
    double CentreY() const { return (minY + maxY) / 2; }
};

// Reads the spill at fd from its start, in order, appending to entries. A failure on a damaged
// stream or a read error (with its errno).
outcome::Status IndexSpill(int fd, std::vector<ShapeEntry>& entries);
// The same over the whole spill mapped into memory, on up to workers threads: each reads the
// records from some of starts (offsets of records, ascending) to the next it does not read.
outcome::Status IndexSpill(std::string_view bytes, std::vector<ShapeEntry>& entries,
                           const std::vector<std::uint64_t>& starts = {}, unsigned workers = 1);

// Reads bytes [offset, offset + length) of the spill into out. False on a read error.
bool ReadSpill(int fd, std::uint64_t offset, std::uint64_t length, std::string& out);

}  // namespace regions
