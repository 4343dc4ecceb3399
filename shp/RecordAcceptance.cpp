#include "shp/RecordAcceptance.h"

namespace shp {

RecordByteRange MeasuredRecordRange(std::uint64_t offset, std::uint64_t indexBytes,
                                    std::optional<std::uint64_t> headerBytes) {
    return RecordRange(offset, MeasuredRecordBytes(indexBytes, headerBytes));
}

std::optional<RecordByteRange> CRecordAcceptance::Claim(std::uint64_t offset,
                                                        std::uint64_t indexBytes,
                                                        std::optional<std::uint64_t> headerBytes) {
    const RecordByteRange range = MeasuredRecordRange(offset, indexBytes, headerBytes);
    if (m_claimed.Overlaps(range.begin, range.end)) {
        return std::nullopt;
    }
    m_claimed.Insert(range.begin, range.end);
    return range;
}

}  // namespace shp
