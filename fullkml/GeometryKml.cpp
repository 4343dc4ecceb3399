#include "fullkml/GeometryKml.h"

#include <shapefil.h>

#include <algorithm>
#include <string_view>
#include <vector>

#include "fullkml/CoordinateText.h"
#include "fullkml/RingGroups.h"
#include "shp/ShapeTypes.h"

namespace fullkml {

namespace {

constexpr std::string_view kAbsolute = "<altitudeMode>absolute</altitudeMode>\r\n";
constexpr std::string_view kExtruded =
    "<extrude>1</extrude>\r\n<altitudeMode>relativeToGround</altitudeMode>\r\n";
constexpr std::string_view kRaised = "<altitudeMode>relativeToGround</altitudeMode>\r\n";
// Lines and areas on the ground follow the globe's curve instead of cutting through it.
constexpr std::string_view kTessellate = "<tessellate>1</tessellate>\r\n";
constexpr std::string_view kCoordinatesHead = "<coordinates>\r\n";
constexpr std::string_view kCoordinatesTail = "</coordinates>\r\n";

// The non-empty parts, each clamped to the vertex arrays.
std::vector<RingSpan> PartSpans(const ShapeArrays& shape) {
    std::vector<RingSpan> spans;
    const int parts = std::max(shape.partCount, 0);
    for (int p = 0; p < parts; ++p) {
        const int start = std::clamp(shape.partStarts[p], 0, shape.vertexCount);
        const int end = p + 1 < parts
                            ? std::clamp(shape.partStarts[p + 1], start, shape.vertexCount)
                            : shape.vertexCount;
        if (end > start) {
            spans.push_back({start, end - start});
        }
    }
    return spans;
}

// The altitude mode, or tessellation for geometry on the ground; a point needs neither.
void AppendHeightMode(bool altitude, bool tessellate, std::string& out, bool extruded = false) {
    if (extruded) {
        out.append(kExtruded);
    } else if (altitude) {
        out.append(kAbsolute);
    } else if (tessellate) {
        out.append(kTessellate);
    }
}

void AppendPoint(const ShapeArrays& shape, CoordinateFormat format, int index, std::string& out) {
    AppendPointKml(format, shape.x[index], shape.y[index],
                   shape.z != nullptr ? shape.z + index : nullptr, out, shape.extruded);
}

void AppendLine(const ShapeArrays& shape, CoordinateFormat format, const RingSpan& part,
                std::string& out, bool reverse = false) {
    AppendLineHead(shape.z != nullptr, out, shape.extruded);
    AppendCoordinateLines(format, shape.x, shape.y, shape.z,
                          reverse ? part.start + part.count - 1 : part.start, part.count, reverse,
                          out);
    AppendLineTail(out);
}

bool SameVertex(const ShapeArrays& shape, int a, int b) {
    return shape.x[a] == shape.x[b] && shape.y[a] == shape.y[b] &&
           (shape.z == nullptr || shape.z[a] == shape.z[b]);
}

// A boundary counter-clockwise (outer) or clockwise (hole) as KML asks, closed.
// Whether the ring is written against the order of its vertices: an outer boundary runs
// counter-clockwise, a hole clockwise.
bool WrittenReversed(const ShapeArrays& shape, const RingSpan& ring, bool counterClockwise) {
    const double area = TwiceSignedArea(shape.x, shape.y, ring);
    return counterClockwise ? area < 0 : area > 0;
}

void AppendRing(const ShapeArrays& shape, CoordinateFormat format, const RingSpan& ring,
                bool counterClockwise, std::string_view boundary, std::string& out) {
    const bool reverse = WrittenReversed(shape, ring, counterClockwise);
    const int last = ring.start + ring.count - 1;
    out.append("<").append(boundary).append(">\r\n<LinearRing>\r\n");
    out.append(kCoordinatesHead);
    AppendCoordinateLines(format, shape.x, shape.y, shape.z, reverse ? last : ring.start,
                          ring.count, reverse, out);
    if (!SameVertex(shape, ring.start, last)) {
        const int closing = reverse ? last : ring.start;
        AppendCoordinateLines(format, shape.x, shape.y, shape.z, closing, 1, false, out);
    }
    out.append(kCoordinatesTail);
    out.append("</LinearRing>\r\n</").append(boundary).append(">\r\n");
}

// raised: at its heights above the ground but not extruded down to it.
void AppendPolygon(const ShapeArrays& shape, CoordinateFormat format,
                   const std::vector<RingSpan>& rings, const RingGroup& group, std::string& out,
                   bool raised = false) {
    out.append("<Polygon>\r\n");
    if (raised) {
        out.append(kRaised);
    } else {
        AppendHeightMode(shape.z != nullptr, true, out, shape.extruded);
    }
    AppendRing(shape, format, rings[group.outer], true, "outerBoundaryIs", out);
    for (const int hole : group.holes) {
        AppendRing(shape, format, rings[hole], false, "innerBoundaryIs", out);
    }
    out.append("</Polygon>\r\n");
}

// Several geometries go into one MultiGeometry; a single one stands alone.
template <typename AppendOne>
void AppendOneOrMany(std::size_t count, bool multi, std::string& out, AppendOne appendOne) {
    if (count == 0) {
        return;
    }
    if (multi) {
        out.append(kMultiGeometryHead);
    }
    for (std::size_t i = 0; i < count; ++i) {
        appendOne(i);
    }
    if (multi) {
        out.append(kMultiGeometryTail);
    }
}

// A polygon's piece: its rings' polygons and its outline lines in one MultiGeometry.
void AppendOutlinedPolygons(const ShapeArrays& shape, CoordinateFormat format, std::string& out) {
    if (PartSpans(shape).empty()) {
        return;
    }
    out.append(kMultiGeometryHead);
    AppendOutlinedPartsKml(shape, format, out);
    out.append(kMultiGeometryTail);
}

}  // namespace

// Extruded, the polygons are the roof alone and the outline lines the walls, so that no wall
// stands along the edges the piece was cut at.
void AppendOutlinedPartsKml(const ShapeArrays& shape, CoordinateFormat format, std::string& out) {
    const int ringParts = std::clamp(shape.outlineFrom, 0, std::max(shape.partCount, 0));
    ShapeArrays rings = shape;
    rings.partCount = ringParts;
    rings.vertexCount =
        ringParts < shape.partCount ? shape.partStarts[ringParts] : shape.vertexCount;
    ShapeArrays lines = shape;
    lines.partStarts = shape.partStarts + ringParts;
    lines.partCount = shape.partCount - ringParts;
    const std::vector<RingSpan> ringSpans = PartSpans(rings);
    const std::vector<RingGroup> groups = GroupRings(shape.x, shape.y, ringSpans);
    // The outline runs the way its rings are written where they are all turned (as a
    // shapefile's clockwise outer rings and counter-clockwise holes are): its lines last to
    // first, each end to start, so that its text repeats theirs, which in a KMZ then costs a
    // few bytes.
    bool turned = !groups.empty();
    for (const RingGroup& group : groups) {
        AppendPolygon(shape, format, ringSpans, group, out, shape.extruded);
        turned = turned && WrittenReversed(shape, ringSpans[group.outer], true);
        for (const int hole : group.holes) {
            turned = turned && WrittenReversed(shape, ringSpans[hole], false);
        }
    }
    std::vector<RingSpan> lineSpans = PartSpans(lines);
    if (turned) {
        std::reverse(lineSpans.begin(), lineSpans.end());
    }
    for (const RingSpan& line : lineSpans) {
        AppendLine(shape, format, line, out, turned);
    }
}

void AppendPointKml(CoordinateFormat format, double x, double y, const double* z, std::string& out,
                    bool extruded) {
    out.append("<Point>\r\n");
    AppendHeightMode(z != nullptr, false, out, extruded);
    out.append(kCoordinatesHead);
    AppendCoordinateLines(format, &x, &y, z, 0, 1, false, out);
    out.append(kCoordinatesTail);
    out.append("</Point>\r\n");
}

void AppendLineHead(bool altitude, std::string& out, bool extruded) {
    out.append("<LineString>\r\n");
    AppendHeightMode(altitude, true, out, extruded);
    out.append(kCoordinatesHead);
}

void AppendLineTail(std::string& out) {
    out.append(kCoordinatesTail);
    out.append("</LineString>\r\n");
}

void AppendGeometryKml(const ShapeArrays& shape, CoordinateFormat format, std::string& out) {
    if (shape.vertexCount <= 0 || shape.x == nullptr || shape.y == nullptr) {
        return;
    }
    switch (shp::FamilyOf(shape.shapeType)) {
        case shp::ShapeFamily::Point:
            AppendPoint(shape, format, 0, out);
            break;
        case shp::ShapeFamily::MultiPoint:
            // Always a MultiGeometry, even of one point: the record is a multipoint.
            out.append(kMultiGeometryHead);
            for (int i = 0; i < shape.vertexCount; ++i) {
                AppendPoint(shape, format, i, out);
            }
            out.append(kMultiGeometryTail);
            break;
        case shp::ShapeFamily::Line: {
            const std::vector<RingSpan> parts = PartSpans(shape);
            AppendOneOrMany(parts.size(), shape.partCount > 1, out,
                            [&](std::size_t i) { AppendLine(shape, format, parts[i], out); });
            break;
        }
        case shp::ShapeFamily::Polygon: {
            if (shape.outlineFrom >= 0) {
                AppendOutlinedPolygons(shape, format, out);
                break;
            }
            const std::vector<RingSpan> rings = PartSpans(shape);
            const std::vector<RingGroup> groups = GroupRings(shape.x, shape.y, rings);
            AppendOneOrMany(groups.size(), groups.size() > 1, out, [&](std::size_t i) {
                AppendPolygon(shape, format, rings, groups[i], out);
            });
            break;
        }
        case shp::ShapeFamily::None:
        case shp::ShapeFamily::MultiPatch:
            break;
    }
}

}  // namespace fullkml
