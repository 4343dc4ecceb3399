#pragma once
// The rule of which records of a damaged shapefile are read, whoever reads them: a record
// uses its header and the smaller of the index's and its own header's content length; one
// whose bytes overlap those of a record read before is damaged, and any other's bytes count
// as read from then on, whether or not the record then decodes. An index pointing many
// entries at one large record would otherwise multiply the work and memory of a small file
// without bound; counting only the bytes decoded keeps an index entry that overstates a
// length from making the next record look reused.

#include <cstdint>
#include <optional>

#include "shp/RecordRanges.h"
#include "shp/ShapefileFormat.h"

namespace shp {

// The bytes a record at offset uses. indexBytes: the .shx content length; headerBytes: the
// record header's content length (HeaderContentBytes), when that header lies inside the file.
RecordByteRange MeasuredRecordRange(std::uint64_t offset, std::uint64_t indexBytes,
                                    std::optional<std::uint64_t> headerBytes);

// The bytes of a record's content that are decoded, within range.
inline std::uint64_t ContentBytes(const RecordByteRange& range) {
    return range.end - range.begin - kRecordHeaderBytes;
}

class CRecordAcceptance {
public:
    // The bytes of the record (see MeasuredRecordRange), claimed for it from now on; none when
    // they overlap those of a record claimed before, which makes this one damaged.
    std::optional<RecordByteRange> Claim(std::uint64_t offset, std::uint64_t indexBytes,
                                         std::optional<std::uint64_t> headerBytes);

private:
    CRecordRanges m_claimed;
};

}  // namespace shp
