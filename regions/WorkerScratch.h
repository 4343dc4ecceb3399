#pragma once
// The scratch memory a tile worker keeps from tile to tile (thread_local vectors and texts),
// and the sizes above which it gives it back.

#include <cstddef>

namespace regions {

// Gives the memory of a worker's scratch back when it ends up above bytes: the few largest
// tiles do not hold theirs for the rest of the run.
template <typename Vector>
class CReleaseLarge {
public:
    CReleaseLarge(Vector& vector, std::size_t bytes) : m_vector(vector), m_nBytes(bytes) {}
    ~CReleaseLarge() {
        if (m_vector.capacity() * sizeof(typename Vector::value_type) > m_nBytes) {
            Vector().swap(m_vector);
        }
    }
    CReleaseLarge(const CReleaseLarge&) = delete;
    CReleaseLarge& operator=(const CReleaseLarge&) = delete;

private:
    Vector& m_vector;
    std::size_t m_nBytes;
};

// Scratch vectors and the text of a tile's placemarks kept up to these sizes.
inline constexpr std::size_t kKeptScratchBytes = std::size_t{1} << 20;
inline constexpr std::size_t kKeptTextBytes = std::size_t{4} << 20;

}  // namespace regions
