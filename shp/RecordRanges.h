#pragma once
// The byte ranges of the shapefile records read so far, so that a record whose index entry
// points into bytes another record already used is recognised as damaged.

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace shp {

// The bytes of a record's content that are decoded: the index entry's length, bounded by the
// length in the record's own header when that header lies inside the file. An index that
// overstates a length then neither hides the next record nor widens the work.
// indexBytes: the .shx content length in bytes; headerBytes: twice the header's big-endian
// content length, when the header could be read and the length is not negative.
std::uint64_t MeasuredRecordBytes(std::uint64_t indexBytes,
                                  std::optional<std::uint64_t> headerBytes);

// The content length a record's 8-byte header gives, in bytes: twice its big-endian length at
// offset 4, or none when that is negative.
std::optional<std::uint64_t> HeaderContentBytes(const unsigned char* header);

struct RecordByteRange {
    std::uint64_t begin;
    std::uint64_t end;  // past the 8 header bytes and the measured content
};

// The half-open byte range of the .shp that a record at offset with measuredBytes uses.
RecordByteRange RecordRange(std::uint64_t offset, std::uint64_t measuredBytes);

class CRecordRanges {
public:
    // Half-open byte range [begin, end) of the .shp file.
    bool Overlaps(std::uint64_t begin, std::uint64_t end) const;
    // The range must not overlap one already held.
    void Insert(std::uint64_t begin, std::uint64_t end);

private:
    struct Range {
        std::uint64_t begin;
        std::uint64_t end;
    };

    // Files written front to back give ascending ranges: they are appended here and checked
    // against the last one only. The first range that starts before the end of the last moves
    // everything into m_unordered (begin -> end) for the rest of the load.
    std::vector<Range> m_ascending;
    std::map<std::uint64_t, std::uint64_t> m_unordered;
    bool m_bUnordered = false;
};

}  // namespace shp
