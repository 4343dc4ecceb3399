#pragma once
// The abstract geometry: bounds, parts and vertices, and hit tests built on them.

#include <cstdint>

#include "spatial/Feature.h"
#include "spatial/HitTest.h"
#include "spatial/SpatialTypes.h"

class CGeometryBase : public CFeature {
public:
    explicit CGeometryBase(std::int32_t id) : CFeature(id) {}
    ~CGeometryBase() override = default;

    virtual void GetExtent(Extent& extent) const = 0;
    virtual void SetExtent(const Extent& /*extent*/) {}
};

// A run of consecutive vertices held as two arrays, x and y.
struct VertexRun {
    const double* x;
    const double* y;
    std::int32_t count;
};

// Accessors trust their part and index arguments to lie within the counts reported.
class CGeometry : public CGeometryBase, public IHitTest {
public:
    CGeometry(std::int32_t id, GeometryKind kind) : CGeometryBase(id), m_nKind(kind) {}
    ~CGeometry() override = default;

    void GetExtent(Extent& extent) const override = 0;
    virtual std::int32_t GetPartCount() const = 0;
    virtual std::int32_t GetPointCount() const = 0;
    virtual std::int32_t GetPartPointCount(std::int32_t part) const = 0;
    virtual void GetPoint(std::int32_t index, Point& point) const = 0;
    virtual void GetPartPoint(std::int32_t part, std::int32_t index, Point& point) const = 0;
    virtual bool IsInnerRing(std::int32_t part) const = 0;
    virtual void SetPoint(std::int32_t index, const Point& point) = 0;
    // The leading points of part that the geometry holds in arrays, the same points
    // GetPartPoint gives, so that a caller walking every point needs no call per point. At
    // most GetPartPointCount(part) of them; none where the geometry keeps no such arrays.
    virtual void GetPartVertices(std::int32_t /*part*/, VertexRun& run) const {
        run = VertexRun{nullptr, nullptr, 0};
    }

    bool HitTestVertex(const Point& query, Point& vertex, double tolerance) const override;
    bool HitTestSegment(const Point& query, Point& foot, double tolerance) const override;

    GeometryKind GetKind() const { return m_nKind; }

private:
    bool PointHitTestVertex(const Point& query, Point& vertex, double tolerance) const;
    bool PointHitTestSegment(const Point& query, Point& foot, double tolerance) const;
    bool LineHitTestVertex(const Point& query, Point& vertex, double tolerance) const;
    bool LineHitTestSegment(const Point& query, Point& foot, double tolerance) const;
    bool AnyHitTestVertex(const Point& query, Point& vertex, double tolerance) const;
    bool AnyHitTestSegment(const Point& query, Point& foot, double tolerance) const;

    GeometryKind m_nKind;
};
