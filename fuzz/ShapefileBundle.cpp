#include "fuzz/ShapefileBundle.h"

#include <algorithm>

namespace fuzzsupport {

namespace {

constexpr std::size_t kHeaderSize = 12;
constexpr std::uint32_t kAbsentFlag = 0x80000000u;

std::uint32_t ReadLittleEndian32(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// Takes the next file of the declared size from the input, cut to what is left.
std::optional<std::string> TakeFile(std::uint32_t declared, const std::uint8_t* data,
                                    std::size_t size, std::size_t& offset) {
    if ((declared & kAbsentFlag) != 0) {
        return std::nullopt;
    }
    const std::size_t length = std::min<std::size_t>(declared, size - offset);
    std::string bytes(reinterpret_cast<const char*>(data) + offset, length);
    offset += length;
    return bytes;
}

}  // namespace

ShapefileBundle SplitShapefileBundle(const std::uint8_t* data, std::size_t size) {
    ShapefileBundle bundle;
    if (size < kHeaderSize) {
        bundle.shp.assign(reinterpret_cast<const char*>(data), size);
        return bundle;
    }
    std::size_t offset = kHeaderSize;
    const std::uint32_t shpSize = ReadLittleEndian32(data) & ~kAbsentFlag;
    bundle.shp = *TakeFile(shpSize, data, size, offset);
    bundle.shx = TakeFile(ReadLittleEndian32(data + 4), data, size, offset);
    bundle.dbf = TakeFile(ReadLittleEndian32(data + 8), data, size, offset);
    return bundle;
}

}  // namespace fuzzsupport
