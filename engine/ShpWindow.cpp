#include "engine/ShpWindow.h"

#include <algorithm>

namespace engine {

const unsigned char* CShpWindow::Get(std::uint64_t offset, std::size_t count) {
    if (Holds(offset, count)) {
        return m_pBytes.get() + (offset - m_nBegin);
    }
    Fill(offset, std::max(count, m_nWindowBytes));
    return Holds(offset, count) ? m_pBytes.get() : nullptr;
}

void CShpWindow::Fill(std::uint64_t offset, std::size_t count) {
    if (count > m_nCapacity) {
        m_pBytes = std::make_unique_for_overwrite<unsigned char[]>(count);
        m_nCapacity = count;
    }
    m_nSize = 0;
    const std::int64_t got = m_file.ReadUpTo(offset, m_pBytes.get(), count);
    if (got > 0) {
        m_nSize = static_cast<std::size_t>(got);
        m_nBegin = offset;
    }
}

}  // namespace engine
