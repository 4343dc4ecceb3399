#pragma once
// The byte ranges of the shapefile records read so far, so that a record whose index entry
// points into bytes another record already used is recognised as damaged.

#include <cstdint>
#include <map>
#include <vector>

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
