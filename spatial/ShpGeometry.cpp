#include "spatial/ShpGeometry.h"

#include <algorithm>
#include <limits>

namespace {

void SetNotANumber(Point& point) {
    point.x = std::numeric_limits<double>::quiet_NaN();
    point.y = point.x;
}

}  // namespace

CShpGeometry::~CShpGeometry() {
    SHPDestroyObject(m_pShape);
}

void CShpGeometry::GetExtent(Extent& extent) const {
    extent.xmin = m_pShape->dfXMin;
    extent.ymin = m_pShape->dfYMin;
    extent.xmax = m_pShape->dfXMax;
    extent.ymax = m_pShape->dfYMax;
}

void CShpGeometry::SetExtent(const Extent& extent) {
    m_pShape->dfXMin = extent.xmin;
    m_pShape->dfYMin = extent.ymin;
    m_pShape->dfXMax = extent.xmax;
    m_pShape->dfYMax = extent.ymax;
}

std::int32_t CShpGeometry::GetPartCount() const {
    if (m_pShape->nParts > 0 && m_pShape->panPartStart == nullptr) {
        return 0;
    }
    return m_pShape->nParts;
}

std::int32_t CShpGeometry::GetPointCount() const {
    return m_pShape->nVertices;
}

std::int32_t CShpGeometry::VertexCount() const {
    if (m_pShape->padfX == nullptr || m_pShape->padfY == nullptr) {
        return 0;
    }
    return std::max(m_pShape->nVertices, 0);
}

// Records with at most one part have one run of vertices, whatever part is asked for.
std::int32_t CShpGeometry::PartStart(std::int32_t part) const {
    if (m_pShape->nParts <= 0 || m_pShape->panPartStart == nullptr) {
        return 0;
    }
    if (m_pShape->nParts == 1) {
        return std::clamp(m_pShape->panPartStart[0], 0, VertexCount());
    }
    if (part < 0 || part >= m_pShape->nParts) {
        return VertexCount();
    }
    return std::clamp(m_pShape->panPartStart[part], 0, VertexCount());
}

std::int32_t CShpGeometry::PartEnd(std::int32_t part) const {
    if (m_pShape->nParts <= 1 || part == m_pShape->nParts - 1) {
        return VertexCount();
    }
    return std::clamp(m_pShape->panPartStart[part + 1], 0, VertexCount());
}

std::int32_t CShpGeometry::GetPartPointCount(std::int32_t part) const {
    if (m_pShape->nParts <= 1) {
        // Part starts of well-formed records begin at 0, so this is nVertices for them.
        return m_pShape->nVertices - PartStart(part);
    }
    if (part < 0 || part >= m_pShape->nParts || m_pShape->panPartStart == nullptr) {
        return 0;
    }
    return std::max(PartEnd(part) - PartStart(part), 0);
}

void CShpGeometry::GetPoint(std::int32_t index, Point& point) const {
    if (index < 0 || index >= VertexCount()) {
        SetNotANumber(point);
        return;
    }
    point.x = m_pShape->padfX[index];
    point.y = m_pShape->padfY[index];
}

void CShpGeometry::GetPartPoint(std::int32_t part, std::int32_t index, Point& point) const {
    const std::int32_t start = PartStart(part);
    if (index < 0 || index >= VertexCount() - start) {
        SetNotANumber(point);
        return;
    }
    point.x = m_pShape->padfX[start + index];
    point.y = m_pShape->padfY[start + index];
}

// The points GetPartPoint reads from the arrays, ending where it would give NaN instead.
void CShpGeometry::GetPartVertices(std::int32_t part, VertexRun& run) const {
    const std::int32_t start = PartStart(part);
    const std::int32_t count = std::clamp(GetPartPointCount(part), 0, VertexCount() - start);
    if (count == 0) {
        run = VertexRun{nullptr, nullptr, 0};
        return;
    }
    run = VertexRun{m_pShape->padfX + start, m_pShape->padfY + start, count};
}

bool CShpGeometry::IsInnerRing(std::int32_t part) const {
    if (part < 0 || part >= m_pShape->nParts || m_pShape->panPartType == nullptr) {
        return false;
    }
    return m_pShape->panPartType[part] == SHPP_INNERRING;
}

void CShpGeometry::SetPoint(std::int32_t index, const Point& point) {
    if (index < 0 || index >= VertexCount()) {
        return;
    }
    m_pShape->padfX[index] = point.x;
    m_pShape->padfY[index] = point.y;
}
