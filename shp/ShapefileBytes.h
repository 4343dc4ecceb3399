#pragma once
// Reading the fixed-width numbers of the shapefile formats from raw bytes: big-endian in
// headers and the index, little-endian in record contents.

#include <bit>
#include <cstdint>
#include <cstring>

namespace shp {

inline std::uint32_t BigEndian32(const unsigned char* bytes) {
    return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
           std::uint32_t{bytes[2]} << 8 | std::uint32_t{bytes[3]};
}

inline std::uint32_t LittleEndian32(const unsigned char* bytes) {
    return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
           std::uint32_t{bytes[3]} << 24;
}

inline std::uint16_t LittleEndian16(const unsigned char* bytes) {
    return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

inline double LittleEndianDouble(const unsigned char* bytes) {
    static_assert(sizeof(double) == 8);
    double value;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&value, bytes, 8);
    } else {
        std::uint64_t bits = 0;
        for (int i = 7; i >= 0; --i) {
            bits = bits << 8 | bytes[i];
        }
        std::memcpy(&value, &bits, 8);
    }
    return value;
}

}  // namespace shp
