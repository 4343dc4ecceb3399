#pragma once
// The byte layout of the spill, in one place: CSpillWriter writes its records, DecodeRecord
// reads one back through any source of bytes (a record in memory, the spill in blocks or
// mapped), telling a visitor what it holds.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/ByteBuffer.h"

namespace regions {

// The tags of the stream: a record, its height (extruded maps), the cell a piece was cut to,
// the start of a polygon piece's outline, a part, a batch of x/y or x/y/z vertices, the
// record's end.
struct SpillTags {
    static constexpr char kRecord = 'R';
    static constexpr char kHeight = 'H';
    static constexpr char kCell = 'C';
    static constexpr char kOutline = 'O';
    static constexpr char kPart = 'P';
    static constexpr char kVertices = 'V';
    static constexpr char kVerticesZ = 'W';
    static constexpr char kEnd = 'F';
};

// A record's placemark head and where it names its style: the end of the style's id, so that
// the id of one of the style's variants can be written in its place.
struct SpillHead {
    std::string_view text;
    std::uint32_t styleEnd = 0;
};

// Writes records of the spill stream into a std::string or an engine::CByteBuffer.
template <typename Out>
class CSpillWriter {
public:
    explicit CSpillWriter(Out& out) : m_out(out) {}

    // A record's start: its number and shape type in the file and its placemark head.
    void Record(std::int32_t index, std::int32_t shapeType, SpillHead head) {
        Value(SpillTags::kRecord);
        Value(index);
        Value(shapeType);
        Value(static_cast<std::uint32_t>(head.text.size()));
        Value(head.styleEnd);
        Bytes(head.text.data(), head.text.size());
    }
    // Extruded at height metres above the ground, in place of its altitudes.
    void Height(double height) {
        Value(SpillTags::kHeight);
        Value(height);
    }
    // Of a piece: the cell of the plan's grid it was cut to.
    void Cell(std::int32_t level, std::uint32_t column, std::uint32_t row) {
        Value(SpillTags::kCell);
        Value(level);
        Value(column);
        Value(row);
    }
    // The parts after it are a polygon piece's outline, not rings.
    void Outline() { Value(SpillTags::kOutline); }
    void Part() { Value(SpillTags::kPart); }
    // A batch of count vertices of the current part; z null without altitudes.
    void Vertices(const double* x, const double* y, const double* z, std::int32_t count) {
        Value(z != nullptr ? SpillTags::kVerticesZ : SpillTags::kVertices);
        Value(count);
        const std::size_t size = sizeof(double) * static_cast<std::size_t>(count);
        Bytes(reinterpret_cast<const char*>(x), size);
        Bytes(reinterpret_cast<const char*>(y), size);
        if (z != nullptr) {
            Bytes(reinterpret_cast<const char*>(z), size);
        }
    }
    void End() { Value(SpillTags::kEnd); }

private:
    template <typename T>
    void Value(T value) {
        Bytes(reinterpret_cast<const char*>(&value), sizeof value);
    }
    void Bytes(const char* data, std::size_t size) {
        if constexpr (std::is_same_v<Out, std::string>) {
            m_out.append(data, size);
        } else {
            m_out.Append(std::string_view(data, size));
        }
    }

    Out& m_out;
};

// One batch of vertices as the spill holds them: count doubles on each axis, not aligned.
struct SpilledVertices {
    const char* x;
    const char* y;
    const char* z;  // null without altitudes
    std::int32_t count;
};

namespace spill_detail {

template <typename Source, typename T>
bool Take(Source& source, T& value) {
    const char* data = source.Take(sizeof value);
    if (data != nullptr) {
        std::memcpy(&value, data, sizeof value);
    }
    return data != nullptr;
}

}  // namespace spill_detail

// Reads one record, from its record tag to its end tag, from source (whose Take(n) gives the
// next n bytes, or null past its end), telling visitor what it holds: Head(index, shapeType,
// SpillHead), Height(h), Cell(level, column, row), Outline(), Part(),
// Vertices(SpilledVertices). The head's text and the vertices are valid while the source's
// bytes are: a record in memory or the mapped spill keeps them, a source read in blocks may
// move them on its next Take. False on a damaged stream.
template <typename Source, typename Visitor>
bool DecodeRecord(Source& source, Visitor& visitor) {
    using spill_detail::Take;
    char tag = 0;
    std::int32_t index = 0;
    std::int32_t shapeType = 0;
    std::uint32_t headLength = 0;
    std::uint32_t styleEnd = 0;
    if (!Take(source, tag) || tag != SpillTags::kRecord || !Take(source, index) ||
        !Take(source, shapeType) || !Take(source, headLength) || !Take(source, styleEnd) ||
        styleEnd > headLength) {
        return false;
    }
    const char* head = source.Take(headLength);
    if (head == nullptr) {
        return false;
    }
    visitor.Head(index, shapeType, SpillHead{std::string_view(head, headLength), styleEnd});
    while (Take(source, tag)) {
        switch (tag) {
            case SpillTags::kHeight: {
                double height = 0;
                if (!Take(source, height)) {
                    return false;
                }
                visitor.Height(height);
                break;
            }
            case SpillTags::kCell: {
                std::int32_t level = 0;
                std::uint32_t column = 0;
                std::uint32_t row = 0;
                if (!Take(source, level) || !Take(source, column) || !Take(source, row)) {
                    return false;
                }
                visitor.Cell(level, column, row);
                break;
            }
            case SpillTags::kOutline:
                visitor.Outline();
                break;
            case SpillTags::kPart:
                visitor.Part();
                break;
            case SpillTags::kVertices:
            case SpillTags::kVerticesZ: {
                std::int32_t count = 0;
                if (!Take(source, count) || count < 0) {
                    return false;
                }
                const std::size_t size = sizeof(double) * static_cast<std::size_t>(count);
                const bool z = tag == SpillTags::kVerticesZ;
                const char* data = source.Take(size * (z ? 3 : 2));
                if (data == nullptr) {
                    return false;
                }
                visitor.Vertices({data, data + size, z ? data + 2 * size : nullptr, count});
                break;
            }
            case SpillTags::kEnd:
                return true;
            default:
                return false;
        }
    }
    return false;
}

// The bytes of one record in memory, for DecodeRecord.
class CRecordBytes {
public:
    explicit CRecordBytes(std::string_view bytes) : m_bytes(bytes) {}
    const char* Take(std::size_t count) {
        if (m_bytes.size() < count) {
            return nullptr;
        }
        const char* data = m_bytes.data();
        m_bytes.remove_prefix(count);
        return data;
    }
    bool AtEnd() const { return m_bytes.empty(); }

private:
    std::string_view m_bytes;
};

}  // namespace regions
