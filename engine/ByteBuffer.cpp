#include "engine/ByteBuffer.h"

#include <algorithm>

namespace engine {

void CByteBuffer::Grow(std::size_t count) {
    // Half again, not double: the buffers of the chunks in flight are what bounds memory.
    const std::size_t wanted =
        std::max({m_nSize + count, m_nCapacity + m_nCapacity / 2, std::size_t{4096}});
    auto grown = std::make_unique_for_overwrite<char[]>(wanted);
    if (m_nSize > 0) {
        std::memcpy(grown.get(), m_pData.get(), m_nSize);
    }
    m_pData = std::move(grown);
    m_nCapacity = wanted;
}

void CByteBuffer::Release() {
    m_pData.reset();
    m_nSize = 0;
    m_nCapacity = 0;
}

}  // namespace engine
