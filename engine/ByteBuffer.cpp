#include "engine/ByteBuffer.h"

#include <sys/mman.h>

#include <algorithm>
#include <new>

namespace engine {

namespace {

constexpr std::size_t kMappedBytes = std::size_t{1} << 20;

}  // namespace

void BufferDeleter::operator()(char* data) const {
    if (adopted != nullptr) {
        delete adopted;
    } else if (bytes >= kMappedBytes) {
        munmap(data, bytes);
    } else {
        delete[] data;
    }
}

CByteBuffer::Storage CByteBuffer::Allocate(std::size_t bytes) {
    if (bytes < kMappedBytes) {
        return Storage(new char[bytes], BufferDeleter{bytes});
    }
    void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
        throw std::bad_alloc();
    }
    return Storage(static_cast<char*>(mapped), BufferDeleter{bytes});
}

void CByteBuffer::Grow(std::size_t count) {
    // Half again, not double: the buffers of the chunks in flight are what bounds memory.
    const std::size_t wanted =
        std::max({m_nSize + count, m_nCapacity + m_nCapacity / 2, std::size_t{4096}});
    Storage grown = Allocate(wanted);
    if (m_nSize > 0) {
        std::memcpy(grown.get(), m_pData.get(), m_nSize);
    }
    m_pData = std::move(grown);
    m_nCapacity = wanted;
}

void CByteBuffer::AppendTaking(std::string& text) {
    if (m_nSize > 0 || text.size() < kMappedBytes) {
        Append(text);
        text.clear();
        return;
    }
    auto adopted = std::make_unique<std::string>(std::move(text));
    text = std::string();
    // Only the text's own bytes count as room: anything more goes through Grow.
    m_nSize = adopted->size();
    m_nCapacity = m_nSize;
    char* data = adopted->data();
    m_pData = Storage(data, BufferDeleter{m_nCapacity, adopted.release()});
}

void CByteBuffer::Release() {
    m_pData.reset();
    m_nSize = 0;
    m_nCapacity = 0;
}

}  // namespace engine
