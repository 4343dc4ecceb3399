#pragma once
// The shapefile layer: reads the records of a point, line or polygon shapefile through
// shapelib into a geometry store, one geometry per record.

#include <shapefil.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/WindowMessages.h"
#include "spatial/GeometryStore.h"
#include "spatial/ShapeLayer.h"

// Posted during a load: wParam is the progress in percent (steps of 5, at most 100), lParam
// the address of the layer's name string.
constexpr UINT WM_LOAD_PROGRESS = WM_USER + 1001;

namespace shp {
class CRecordAcceptance;
}  // namespace shp

class CShpFileLayer : public CShapeLayer {
public:
    CShpFileLayer(const std::string& name, const std::string& path);
    // Closes the shapefile, then the base frees the store with its geometries.
    ~CShpFileLayer() override;

    bool IsLoaded() const override { return m_bLoaded; }
    // The arguments are not used. Opening again closes the first file and frees its store.
    bool Open(const bool* cancel, HWND progressWindow, int option) override;
    void GetExtent(Extent* extent) const override { *extent = m_extent; }
    // The area and the option are not used; returns LoadAll's result.
    int Load(const Extent* area, const bool* cancel, HWND progressWindow, int option) override;
    void SetExtent(const Extent* extent) override { m_extent = *extent; }

    // Reads every record once; later calls return the count held. Returns the number of
    // geometries in the store, 0 when the layer has no store.
    int LoadAll(const bool* cancel, HWND progressWindow);

    // The shape type the file's header gives, in shapelib's numbering; -1 before a header was
    // read (SHPT_NULL is a type a file may have).
    int GetShapeType() const { return m_hSHP != nullptr ? m_nShapeType : -1; }

    // Null until Open succeeded.
    CGeometryStore* GetStore() const { return static_cast<CGeometryStore*>(m_pStore); }

    // Records that could not be read, or whose bytes another record had already used, and
    // that the load left out.
    int GetSkippedRecordCount() const { return m_nSkippedRecords; }

private:
    void Close();
    std::optional<std::uint64_t> HeaderContentBytes(int record);
    SHPObject* ReadRecord(int record, shp::CRecordAcceptance& acceptance);

    SHPHandle m_hSHP;
    std::int32_t m_nEntities;
    std::int32_t m_nShapeType;
    Extent m_extent;
    bool m_bLoaded;
    int m_nSkippedRecords;
    // Where the .shp stream stands after the last whole record read, so that the header of a
    // record stored right behind it is read without another seek; kUnknownPosition otherwise.
    std::uint64_t m_nStreamPosition;
    std::uint64_t m_nFileBytes;  // the .shp's size as the stream sees it
};
