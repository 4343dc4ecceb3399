#include "engine/RecordLayout.h"

#include <shapefil.h>

#include "engine/ShapefileBytes.h"

namespace engine {

namespace {

constexpr std::uint32_t kMaxVertices = 50 * 1000 * 1000;
constexpr std::uint32_t kMaxParts = 10 * 1000 * 1000;

bool IsPathType(std::int32_t type) {
    return type == SHPT_POLYGON || type == SHPT_ARC || type == SHPT_POLYGONZ ||
           type == SHPT_POLYGONM || type == SHPT_ARCZ || type == SHPT_ARCM ||
           type == SHPT_MULTIPATCH;
}

bool IsMultiPointType(std::int32_t type) {
    return type == SHPT_MULTIPOINT || type == SHPT_MULTIPOINTM || type == SHPT_MULTIPOINTZ;
}

bool IsPointType(std::int32_t type) {
    return type == SHPT_POINT || type == SHPT_POINTM || type == SHPT_POINTZ;
}

Extent ReadBounds(const unsigned char* head) {
    return Extent{LittleEndianDouble(head + 12), LittleEndianDouble(head + 20),
                  LittleEndianDouble(head + 28), LittleEndianDouble(head + 36)};
}

std::optional<RecordLayout> LayOutPath(const unsigned char* head, std::uint64_t entitySize,
                                       RecordLayout layout) {
    if (entitySize < kRecordHeadBytes) {
        return std::nullopt;
    }
    const std::uint32_t parts = LittleEndian32(head + 44);
    const std::uint32_t points = LittleEndian32(head + 48);
    if (points > kMaxVertices || parts > kMaxParts) {
        return std::nullopt;
    }
    const bool hasZ = layout.shapeType == SHPT_POLYGONZ || layout.shapeType == SHPT_ARCZ ||
                      layout.shapeType == SHPT_MULTIPATCH;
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
    const std::uint32_t points = LittleEndian32(head + 44);
    if (points > kMaxVertices) {
        return std::nullopt;
    }
    std::uint64_t required = 48 + 16ull * points;
    const bool hasZ = layout.shapeType == SHPT_MULTIPOINTZ;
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
    const bool hasZ = layout.shapeType == SHPT_POINTZ;
    if (entitySize < 28u + (hasZ ? 8u : 0u)) {
        return std::nullopt;
    }
    layout.vertexCount = 1;
    layout.vertices = 12;
    const double x = LittleEndianDouble(head + 12);
    const double y = LittleEndianDouble(head + 20);
    layout.bounds = Extent{x, y, x, y};
    if (hasZ) {
        layout.zValues = 28;
    }
    return layout;
}

}  // namespace

ShapeFamily FamilyOfShapeType(std::int32_t shapeType) {
    switch (shapeType) {
        case SHPT_POINT:
        case SHPT_POINTZ:
        case SHPT_POINTM:
            return ShapeFamily::point;
        case SHPT_MULTIPOINT:
        case SHPT_MULTIPOINTZ:
        case SHPT_MULTIPOINTM:
            return ShapeFamily::multipoint;
        case SHPT_ARC:
        case SHPT_ARCZ:
        case SHPT_ARCM:
            return ShapeFamily::line;
        case SHPT_POLYGON:
        case SHPT_POLYGONZ:
        case SHPT_POLYGONM:
            return ShapeFamily::polygon;
        case SHPT_MULTIPATCH:
            return ShapeFamily::multipatch;
        default:
            return ShapeFamily::none;
    }
}

std::optional<RecordLayout> LayOutRecord(const unsigned char* head, std::uint64_t entitySize) {
    if (entitySize < 12) {
        return std::nullopt;
    }
    RecordLayout layout;
    layout.shapeType = static_cast<std::int32_t>(LittleEndian32(head + 8));
    if (IsPathType(layout.shapeType)) {
        return LayOutPath(head, entitySize, layout);
    }
    if (IsMultiPointType(layout.shapeType)) {
        return LayOutMultiPoint(head, entitySize, layout);
    }
    if (IsPointType(layout.shapeType)) {
        return LayOutPoint(head, entitySize, layout);
    }
    // A null shape, or a type shapelib does not know: a shape without parts or vertices.
    return layout;
}

bool CheckPartStarts(const unsigned char* starts, std::int32_t count, std::int32_t vertexCount,
                     std::int64_t& previous) {
    for (std::int32_t i = 0; i < count; ++i) {
        const auto start = static_cast<std::int32_t>(LittleEndian32(starts + 4 * i));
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
