#pragma once
// A growable byte buffer that formatters and encoders write into: reserve room, write
// through the raw pointer, commit the end. Reused from chunk to chunk, so it rarely allocates.

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

// Frees the storage of a CByteBuffer. Large buffers are mapped on their own rather than taken
// from the heap: the heap keeps what the threads of a conversion free in arenas of their own,
// so a few extreme chunks would otherwise hold their memory for the rest of the run.
struct BufferDeleter {
    std::size_t bytes = 0;
    std::string* adopted = nullptr;  // the string whose memory the buffer took over
    void operator()(char* data) const;
};

class CByteBuffer {
public:
    CByteBuffer() = default;
    CByteBuffer(const CByteBuffer&) = delete;
    CByteBuffer& operator=(const CByteBuffer&) = delete;
    CByteBuffer(CByteBuffer&& other) noexcept { Swap(other); }
    CByteBuffer& operator=(CByteBuffer&& other) noexcept {
        Swap(other);
        return *this;
    }

    // Room for at least count more bytes; write them at the pointer returned, then Commit.
    char* Reserve(std::size_t count) {
        if (m_nCapacity - m_nSize < count) {
            Grow(count);
        }
        return m_pData.get() + m_nSize;
    }
    // end lies between the pointer Reserve returned and the room it promised.
    void Commit(const char* end) { m_nSize = static_cast<std::size_t>(end - m_pData.get()); }
    void Append(std::string_view bytes) {
        char* out = Reserve(bytes.size());
        if (!bytes.empty()) {
            std::memcpy(out, bytes.data(), bytes.size());
        }
        m_nSize += bytes.size();
    }

    // Appends text and leaves it empty. Into an empty buffer a large text is not copied: the
    // buffer takes the string's memory over (a large polygon's text would otherwise be held
    // twice).
    void AppendTaking(std::string& text);

    std::string_view View() const { return {m_pData.get(), m_nSize}; }
    std::size_t Size() const { return m_nSize; }
    bool Empty() const { return m_nSize == 0; }
    // Keeps the memory for the next use.
    void Clear() { m_nSize = 0; }
    // Gives the memory back.
    void Release();
    std::size_t Capacity() const { return m_nCapacity; }
    void Swap(CByteBuffer& other) noexcept {
        m_pData.swap(other.m_pData);
        std::swap(m_nSize, other.m_nSize);
        std::swap(m_nCapacity, other.m_nCapacity);
    }

private:
    using Storage = std::unique_ptr<char[], BufferDeleter>;
    static Storage Allocate(std::size_t bytes);

    void Grow(std::size_t count);

    Storage m_pData;
    std::size_t m_nSize = 0;
    std::size_t m_nCapacity = 0;
};

}  // namespace engine
