#pragma once
// Where the pieces of one .shp record lie in its bytes, after the checks shapelib's
// SHPReadObject makes on a record of a given size: a record that fails them is damaged and
// skipped, one that passes is decoded exactly as shapelib would decode it.

#include <cstdint>
#include <optional>

#include "spatial/SpatialTypes.h"

namespace engine {

struct RecordLayout {
    std::int32_t shapeType = 0;
    std::int32_t partCount = 0;
    std::int32_t vertexCount = 0;
    Extent bounds{};
    // Byte offsets from the start of the record header (0 where absent).
    std::uint32_t partStarts = 0;  // partCount 32-bit starts
    std::uint32_t partTypes = 0;   // partCount 32-bit types, multipatches only
    std::uint32_t vertices = 0;    // vertexCount x/y pairs
    std::uint32_t zValues = 0;     // vertexCount z values, Z records only
};

// The kinds of geometry shape types stand for; the Z and M variants share their family.
enum class ShapeFamily { none, point, multipoint, line, polygon, multipatch };

ShapeFamily FamilyOfShapeType(std::int32_t shapeType);

// True for the types whose records store vertices without parts (points, multipoints).
inline bool HasPartlessVertices(std::int32_t shapeType) {
    const ShapeFamily family = FamilyOfShapeType(shapeType);
    return family == ShapeFamily::point || family == ShapeFamily::multipoint;
}

// The bytes that the layout needs from the start of the record: header, counts and bounds.
inline constexpr std::uint32_t kRecordHeadBytes = 52;

// entitySize: the record's size with its 8-byte header, as shapelib would read it. head holds
// the record's first min(entitySize, kRecordHeadBytes) bytes. Empty when shapelib would
// refuse the record on its size or counts; part starts are checked separately.
std::optional<RecordLayout> LayOutRecord(const unsigned char* head, std::uint64_t entitySize);

// Checks part starts as shapelib does: each in the vertex range, strictly ascending. previous
// carries the last start across calls, so a long array can be checked a piece at a time;
// start it at -1.
bool CheckPartStarts(const unsigned char* starts, std::int32_t count, std::int32_t vertexCount,
                     std::int64_t& previous);

}  // namespace engine
