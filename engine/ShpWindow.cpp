#include "engine/ShpWindow.h"

#include <algorithm>

namespace engine {

const unsigned char* CShpWindow::Get(std::uint64_t offset, std::size_t count) {
    if (offset >= m_nBegin && offset + count <= m_nBegin + m_nSize) {
        return m_pBytes.get() + (offset - m_nBegin);
    }
    const std::size_t wanted = std::max(count, m_nWindowBytes);
    if (wanted > m_nCapacity) {
        m_pBytes = std::make_unique_for_overwrite<unsigned char[]>(wanted);
        m_nCapacity = wanted;
    }
    m_nSize = 0;
    const std::int64_t got = m_file.ReadUpTo(offset, m_pBytes.get(), wanted);
    if (got < static_cast<std::int64_t>(count)) {
        return nullptr;
    }
    m_nSize = static_cast<std::size_t>(got);
    m_nBegin = offset;
    return m_pBytes.get();
}

}  // namespace engine
