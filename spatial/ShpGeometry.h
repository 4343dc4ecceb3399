#pragma once
// The geometry of one shapefile record, presenting shapelib's SHPObject in place.

#include <shapefil.h>

#include "spatial/Geometry.h"

// Owns the shape object. Well-formed records give exactly the shapelib counts and vertices;
// for a record whose part starts are damaged, each part is clamped to the vertex arrays so
// that no accessor reads outside them.
class CShpGeometry : public CGeometry {
public:
    CShpGeometry(std::int32_t id, GeometryKind kind, SHPObject* shape)
        : CGeometry(id, kind), m_pShape(shape) {}
    ~CShpGeometry() override;

    void GetExtent(Extent& extent) const override;
    void SetExtent(const Extent& extent) override;
    std::int32_t GetPartCount() const override;
    std::int32_t GetPointCount() const override;
    std::int32_t GetPartPointCount(std::int32_t part) const override;
    void GetPoint(std::int32_t index, Point& point) const override;
    void GetPartPoint(std::int32_t part, std::int32_t index, Point& point) const override;
    bool IsInnerRing(std::int32_t part) const override;
    void SetPoint(std::int32_t index, const Point& point) override;
    void GetPartVertices(std::int32_t part, VertexRun& run) const override;

    const SHPObject* GetShape() const { return m_pShape; }

private:
    std::int32_t VertexCount() const;
    std::int32_t PartStart(std::int32_t part) const;
    std::int32_t PartEnd(std::int32_t part) const;

    SHPObject* m_pShape;
};
