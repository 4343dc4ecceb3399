#include "engine/RecordLayout.h"

#include <shapefil.h>

#include "shp/ShapeTypes.h"
#include "shp/ShapefileBytes.h"

namespace engine {

namespace {

constexpr std::uint32_t kMaxVertices = 50 * 1000 * 1000;
constexpr std::uint32_t kMaxParts = 10 * 1000 * 1000;

Extent ReadBounds(const unsigned char* head) {
    return Extent{shp::LittleEndianDouble(head + 12), shp::LittleEndianDouble(head + 20),
                  shp::LittleEndianDouble(head + 28), shp::LittleEndianDouble(head + 36)};
}

std::optional<RecordLayout> LayOutPath(const unsigned char* head, std::uint64_t entitySize,
                                       RecordLayout layout) {
    if (entitySize < kRecordHeadBytes) {
        return std::nullopt;
    }
    const std::uint32_t parts = shp::LittleEndian32(head + 44);
    const std::uint32_t points = shp::LittleEndian32(head + 48);
    if (points > kMaxVertices || parts > kMaxParts) {
        return std::nullopt;
    }
    const bool hasZ = shp::HasZ(layout.shapeType);
    const bool hasPartTypes = layout.shapeType == SHPT_MULTIPATCH;
    std::uint64_t required = kRecordHeadBytes + std::uint64_t{4} * parts + 16ull * points;
    if (hasZ) {
        required += 16 + 8ull * points;
    }
    if (hasPartTypes) {
        required += 4ull * parts;
    }
    if (required > entitySize) {
        return std::nullopt;
    }
    layout.partCount = static_cast<std::int32_t>(parts);
    layout.vertexCount = static_cast<std::int32_t>(points);
    layout.bounds = ReadBounds(head);
    layout.partStarts = kRecordHeadBytes;
    std::uint32_t offset = kRecordHeadBytes + 4 * parts;
    if (hasPartTypes) {
        layout.partTypes = offset;
        offset += 4 * parts;
    }
    layout.vertices = offset;
    offset += 16 * points;
    if (hasZ) {
        layout.zValues = offset + 16;
    }
    return layout;
}

std::optional<RecordLayout> LayOutMultiPoint(const unsigned char* head, std::uint64_t entitySize,
                                             RecordLayout layout) {
    if (entitySize < 48) {
        return std::nullopt;
    }
    const std::uint32_t points = shp::LittleEndian32(head + 44);
    if (points > kMaxVertices) {
        return std::nullopt;
    }
    std::uint64_t required = 48 + 16ull * points;
    const bool hasZ = shp::HasZ(layout.shapeType);
    if (hasZ) {
        required += 16 + 8ull * points;
    }
    if (required > entitySize) {
        return std::nullopt;
    }
    layout.vertexCount = static_cast<std::int32_t>(points);
    layout.bounds = ReadBounds(head);
    layout.vertices = 48;
    if (hasZ) {
        layout.zValues = 48 + 16 * points + 16;
    }
    return layout;
}

std::optional<RecordLayout> LayOutPoint(const unsigned char* head, std::uint64_t entitySize,
                                        RecordLayout layout) {
    const bool hasZ = shp::HasZ(layout.shapeType);
    if (entitySize < 28u + (hasZ ? 8u : 0u)) {
        return std::nullopt;
    }
    layout.vertexCount = 1;
    layout.vertices = 12;
    const double x = shp::LittleEndianDouble(head + 12);
    const double y = shp::LittleEndianDouble(head + 20);
    layout.bounds = Extent{x, y, x, y};
    if (hasZ) {
        layout.zValues = 28;
    }
    return layout;
}

}  // namespace

std::optional<RecordLayout> LayOutRecord(const unsigned char* head, std::uint64_t entitySize) {
    if (entitySize < 12) {
        return std::nullopt;
    }
    RecordLayout layout;
    layout.shapeType = static_cast<std::int32_t>(shp::LittleEndian32(head + 8));
    if (shp::HasParts(layout.shapeType)) {
        return LayOutPath(head, entitySize, layout);
    }
    if (shp::FamilyOf(layout.shapeType) == shp::ShapeFamily::MultiPoint) {
        return LayOutMultiPoint(head, entitySize, layout);
    }
    if (shp::FamilyOf(layout.shapeType) == shp::ShapeFamily::Point) {
        return LayOutPoint(head, entitySize, layout);
    }
    // A null shape, or a type shapelib does not know: a shape without parts or vertices.
    return layout;
}

bool CheckPartStarts(const unsigned char* starts, std::int32_t count, std::int32_t vertexCount,
                     std::int64_t& previous) {
    for (std::int32_t i = 0; i < count; ++i) {
        const auto start =
            static_cast<std::int32_t>(shp::LittleEndian32(starts + std::ptrdiff_t{4} * i));
        if (start < 0 || (start >= vertexCount && vertexCount > 0) ||
            (start > 0 && vertexCount == 0)) {
            return false;
        }
        if (previous >= 0 && start <= previous) {
            return false;
        }
        previous = start;
    }
    return true;
}

}  // namespace engine
