#include "engine/ByteBuffer.h"

#include <algorithm>

namespace engine {

void CByteBuffer::Grow(std::size_t count) {
    const std::size_t wanted = std::max({m_nSize + count, 2 * m_nCapacity, std::size_t{4096}});
    auto grown = std::make_unique_for_overwrite<char[]>(wanted);
    if (m_nSize > 0) {
        std::memcpy(grown.get(), m_pData.get(), m_nSize);
    }
    m_pData = std::move(grown);
    m_nCapacity = wanted;
}

}  // namespace engine
